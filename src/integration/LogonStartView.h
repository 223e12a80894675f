#pragma once

// How start at logon shows its state in the main window (pure display).
class LogonStartView {
public:
    virtual ~LogonStartView() = default;
    virtual void showStartAtLogon(bool on) = 0;
};

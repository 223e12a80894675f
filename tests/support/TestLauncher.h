/*
 * Keeps launch requests in memory, in call order, so that a test can check afterwards what would
 * have been opened or started.
 */
#pragma once
#include "platform/Launcher.h"

#include <QStringList>

#include <vector>

// Records what the program would start instead of starting it.
class TestLauncher final : public Launcher {
public:
    // startProgram fills this by position, so the field order must match its parameters.
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
        QStringList environment;
    };
    void openWithDefault(const QString& path) override { opened.append(path); }
    void startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      const QStringList& environment) override {
        started.push_back({program, arguments, workingFolder, environment});
    }
    QStringList opened;
    std::vector<Start> started;
};

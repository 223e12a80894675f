#pragma once
#include <algorithm>
#include <vector>

class RegionPicker;

// The region pickers shown now, in the order they were shown: a picker opened
// from within another (a delayed capture's marking while one is open) hands
// the keyboard back to the one below when it closes. Owned by the capture
// controller, which opens them.
class OpenPickers {
public:
    void add(RegionPicker* picker) {
        if (std::find(pickers_.begin(), pickers_.end(), picker) == pickers_.end())
            pickers_.push_back(picker);
    }
    void remove(RegionPicker* picker) { pickers_.erase(std::remove(pickers_.begin(), pickers_.end(), picker), pickers_.end()); }
    // The picker shown last that is still open, or null.
    RegionPicker* top() const { return pickers_.empty() ? nullptr : pickers_.back(); }

private:
    std::vector<RegionPicker*> pickers_;
};

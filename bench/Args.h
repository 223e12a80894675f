/*
 * Turns the command line into strings held in an Args and converts them to numbers, lists or sizes
 * only when asked. parseArgs fills the Args once, and the getters then fall back on the caller's
 * default for a key that was not given. parseSize and sizeTag go between a QSize and text such as
 * 3840x2160.
 */
#pragma once
// The benchmark's command line: "--key value" options, "--case NAME COMMAND"
// pairs and plain words.
#include <QSize>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::pair<std::string, std::string>> cases;
    std::vector<std::string> positional;
    std::string get(const std::string& key, const std::string& def = {}) const {
        auto it = options.find(key);
        return it == options.end() ? def : it->second;
    }
    int getInt(const std::string& key, int def) const {
        auto it = options.find(key);
        return it == options.end() ? def : std::stoi(it->second);
    }
    // A comma-separated list of numbers, `def` when the option is not given.
    std::vector<int> getInts(const std::string& key, std::vector<int> def) const {
        auto it = options.find(key);
        if (it == options.end())
            return def;
        std::vector<int> values;
        // "2,1" gives 2 from at = 0 and 1 from at = 2, then at = 4 ends the loop. Empty parts are
        // skipped, so an option given as empty text yields an empty list, not `def`.
        for (size_t at = 0; at <= it->second.size();) {
            const size_t comma = std::min(it->second.find(',', at), it->second.size());
            if (comma > at)
                values.push_back(std::stoi(it->second.substr(at, comma - at)));
            at = comma + 1;
        }
        return values;
    }
};

inline Args parseArgs(int argc, char** argv, int from) {
    Args a;
    for (int i = from; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--case" && i + 2 < argc) {
            a.cases.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (s.rfind("--", 0) == 0 && i + 1 < argc) {
            // The next word becomes the value whatever it looks like, and a repeated key keeps its
            // last value. A "--key" at the very end has no value and lands among the plain words.
            a.options[s.substr(2)] = argv[++i];
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

inline QSize parseSize(const std::string& s, QSize def) {
    const auto x = s.find('x');
    if (x == std::string::npos)
        return def;
    return QSize(std::stoi(s.substr(0, x)), std::stoi(s.substr(x + 1)));
}

inline std::string sizeTag(const QSize& s) {
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

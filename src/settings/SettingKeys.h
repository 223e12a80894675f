#pragma once
// Every key of the settings file, with its type and default, in one table.
// All keys live in section "System"; the names are the file's own and never
// change (an older file must keep working). Rows are in the order in which
// the start-up reads them.

// A key whose value is a whole number (decimal, or hexadecimal after "0x"/"$").
struct IntSetting {
    const char* name;
    int fallback;
};
// A key whose value is 0 or 1 (any other number reads as on).
struct BoolSetting {
    const char* name;
    bool fallback;
};
// A key whose value is text.
struct TextSetting {
    const char* name;
    const char* fallback;
};
// A whole number whose default is worked out at start-up (the window's
// centred position).
struct ComputedIntSetting {
    const char* name;
};
// A key that is no longer read or written; only removed from the file.
struct ObsoleteSetting {
    const char* name;
};

namespace Setting {

inline constexpr const char* kSection = "System";

//                                     type / C++ name             key in the file          default
inline constexpr BoolSetting        timerInSeconds             {"blTimerSecMode",          false};
inline constexpr ComputedIntSetting windowTop                  {"Top2"};                   // centred
inline constexpr ComputedIntSetting windowLeft                 {"Left2"};                  // centred
inline constexpr IntSetting         clientHeight               {"ClientHeight2",           442};
inline constexpr IntSetting         clientWidth                {"ClientWidth2",            946};
inline constexpr TextSetting        imageFolder                {"Folder",                  ""};
inline constexpr IntSetting         rectangleLeft              {"X",                       0};
inline constexpr IntSetting         rectangleTop               {"Y",                       0};
inline constexpr IntSetting         rectangleHeight            {"H",                       0};
inline constexpr IntSetting         rectangleWidth             {"W",                       0};
inline constexpr IntSetting         fixedRectangleKey          {"Key1Number",              0};
inline constexpr IntSetting         fixedRectangleModifier     {"Key1AddNumber",           0};
inline constexpr IntSetting         markedRegionKey            {"Key2Number",              0};
inline constexpr IntSetting         markedRegionModifier       {"Key2AddNumber",           0};
inline constexpr IntSetting         wholeDesktopKey            {"Key3Number",              0};
inline constexpr IntSetting         wholeDesktopModifier       {"Key3AddNumber",           0};
inline constexpr IntSetting         imageFormat                {"PNGorJPGNumber",          0};
inline constexpr IntSetting         timerEntry                 {"TimerNumber",             3};
inline constexpr BoolSetting        timerOn                    {"TimerEnabled",            false};
inline constexpr BoolSetting        soundOn                    {"SoundEnabled",            false};
inline constexpr TextSetting        soundName                  {"SoundName",               ""};
inline constexpr BoolSetting        sizeCapOn                  {"FolderCapacityEnabled",   false};
inline constexpr IntSetting         sizeCapMegabytes           {"FolderCapacitySize",      100};
inline constexpr BoolSetting        fixedRectangleToClipboard  {"ToClipboard1Enabled",     false};
inline constexpr BoolSetting        markedRegionToClipboard    {"ToClipboard2Enabled",     false};
inline constexpr BoolSetting        wholeDesktopToClipboard    {"ToClipboard3Enabled",     false};
inline constexpr IntSetting         editorChoice               {"EditorAppRadio",          0};
inline constexpr TextSetting        editorProgram              {"EditorAppPath",           ""};
inline constexpr BoolSetting        launchGameAtStart          {"ExecUOEnabled",           false};
inline constexpr TextSetting        gameProgram                {"ExecUOApp",               ""};
inline constexpr BoolSetting        randomSoundOn              {"chF2RND",                 false};
inline constexpr BoolSetting        randomSoundFolder1         {"chF2RND1",                false};
inline constexpr BoolSetting        randomSoundFolder2         {"chF2RND2",                false};
inline constexpr BoolSetting        randomSoundFolder3         {"chF2RND3",                false};
inline constexpr BoolSetting        randomSoundFolder4         {"chF2RND4",                false};
inline constexpr TextSetting        themeName                  {"sThemeName",              "Windows"};
inline constexpr ObsoleteSetting    soundNumber                {"SoundNumber"};            // removed at start-up

}  // namespace Setting

#pragma once
#include <QString>

// Functions of the image library beside the main window's members.

// Moves one entry of the image folder to the trash; false when it stayed, and
// then `whyNot` (when given) says why. There is no progress display: the flag
// is accepted and ignored.
bool MoveToRecycleBin(const QString& path, bool showProgress, QString* whyNot = nullptr);

// The path of a list entry: the folder, a "/" unless it ends with one, the name.
QString imagePath(const QString& folder, const QString& name);

// The desktop's paint program: the first of kolourpaint, pinta, drawing and
// gimp found on PATH, as a full path; empty when there is none.
QString paintProgram();

// The program that edits images for the editor choice: the paint program for
// index 0, else the chosen program when it is an existing executable file;
// empty when there is none.
QString editorProgram(int editorIndex, const QString& chosenPath);

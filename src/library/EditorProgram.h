#pragma once
#include <QString>

// The program that opens an image for editing (Shift + right click).

// The desktop's paint program: the first of kolourpaint, pinta, drawing and
// gimp found on PATH, as a full path; empty when there is none.
QString paintProgram();

// The program that edits images for the editor choice: the paint program for
// index 0, else the chosen program when it is an existing executable file;
// empty when there is none.
QString editorProgram(int editorIndex, const QString& chosenPath);

/*
 * Turns the editor choice into a full program path, looked up afresh at each call.
 */
#include "library/EditorProgram.h"

#include <QFileInfo>
#include <QStandardPaths>

QString paintProgram() {
    // The order is the preference: with both pinta and gimp installed, pinta is returned.
    for (const char* name : {"kolourpaint", "pinta", "drawing", "gimp"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString editorProgram(int editorIndex, const QString& chosenPath) {
    if (editorIndex == 0)
        return paintProgram();
    const QFileInfo chosen(chosenPath);
    // Folders can carry the execute bit too, so isExecutable() alone would let one through.
    if (chosenPath.isEmpty() || !chosen.isFile() || !chosen.isExecutable())
        return {};
    return chosen.absoluteFilePath();
}

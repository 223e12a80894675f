#pragma once
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// Where each text of a window lands and how much room its control gives it,
// measured with the real font and the style in force:
// - check boxes and radio buttons: the room after the indicator and its spacing;
// - push buttons: the room inside the bevel;
// - drop-down lists: every entry, in the closed box's text field and in the
//   opened list (the list is opened for this);
// - group boxes: the caption between the frame's corners;
// - labels: the label's contents rectangle.
// A text also has to stay inside every control that holds it and must not lie
// under another control or another text of the window.
namespace TextFit {

struct Placement {
    QString control;  // the control's object name, with " caption" or " [entry]" where it has several texts
    QString text;
    QFont font;
    int needed = 0;    // the text's width
    int room = 0;      // the width the control gives it
    QRect textRect;    // where the text lands, in the window's coordinates
    QString problem;   // empty when the text is whole
};

// Every text of `window` and its children (not of other windows), in the
// order of the children. Drop-down lists are opened and closed again.
// `cutAtTheRight` names labels of a fixed width that show the user's own data
// (a path, a file name): a long one is cut at the label's right edge by design,
// so only what shows of it is checked.
QList<Placement> measure(QWidget* window, const QStringList& cutAtTheRight = {});

// One line per text that is not whole: window, control, text, widths and why.
QStringList problems(const QList<Placement>& placements);

}  // namespace TextFit

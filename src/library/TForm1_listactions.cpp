// Actions on the image list entries and the editing program choice.
#include "app/Settings.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "app/widgets/TRadioGroup.h"

#include <QPushButton>

void TForm1::lb_PicListDblClick() {}
void TForm1::lb_PicListMouseDown(Qt::MouseButton) {}
void TForm1::rdo_EditorClick() { RadioEditorSettings(); }
void TForm1::RadioEditorSettings() {
    const int index = rdo_Editor->itemIndex();
    btn_Editor->setEnabled(index != 0);
    lbl_Editor->setEnabled(index != 0);
    writeSettings([&](SettingsWriter& w) { w.write(Keys::EditorAppRadio, index); });
}
void TForm1::btn_EditorClick() {}

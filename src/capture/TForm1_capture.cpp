// The capture and save pipeline: CapSave, CropCapSave and the settings of the
// image format and the three clipboard check boxes.
#include "app/Settings.h"
#include "app/TForm1.h"

#include <QCheckBox>
#include <QComboBox>

void TForm1::CapSave() {}
void TForm1::encodeCopySave(const QImage&, bool) {}

void TForm1::cb_PNGorJPGChange() {
    writeSettings([&](SettingsWriter& w) { w.write(Keys::PNGorJPGNumber, cb_PNGorJPG->currentIndex()); });
}
void TForm1::cb_Key1_ToClipboardClick() {
    writeSettings([&](SettingsWriter& w) { w.write(Keys::ToClipboard1Enabled, cb_Key1_ToClipboard->isChecked()); });
}
void TForm1::cb_Key2_ToClipboardClick() {
    writeSettings([&](SettingsWriter& w) { w.write(Keys::ToClipboard2Enabled, cb_Key2_ToClipboard->isChecked()); });
}
void TForm1::cb_Key3_ToClipboardClick() {
    writeSettings([&](SettingsWriter& w) { w.write(Keys::ToClipboard3Enabled, cb_Key3_ToClipboard->isChecked()); });
}

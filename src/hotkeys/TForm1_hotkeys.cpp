// The three system-wide hotkeys: lists, registration, duplicate warning, dispatch.
#include "app/TForm1.h"
#include "hotkeys/HotkeyGrabber.h"

#include <QComboBox>

void TForm1::fillHotkeyLists() {}
void TForm1::copyHotkeySelections() {
    int_cb_KeyAdd1 = cb_KeyAdd1->currentIndex();
    int_cb_Key1 = cb_Key1->currentIndex();
    int_cb_KeyAdd2 = cb_KeyAdd2->currentIndex();
    int_cb_Key2 = cb_Key2->currentIndex();
    int_cb_KeyAdd3 = cb_KeyAdd3->currentIndex();
    int_cb_Key3 = cb_Key3->currentIndex();
}
void TForm1::releaseHotKey(int) {}
void TForm1::SetHotKey1() {}
void TForm1::SetHotKey2() {}
void TForm1::SetHotKey3() {}
void TForm1::CheckKeySettings() {}
void TForm1::cb_KeyAdd1Change() {}
void TForm1::cb_KeyAdd2Change() {}
void TForm1::cb_Key3Change() {}
void TForm1::cb_KeyAdd3Change() {}
void TForm1::WMHotKey(int) {}

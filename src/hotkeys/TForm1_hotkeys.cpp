// The three system-wide hotkeys: lists, registration, duplicate warning, dispatch.
#include "platform/HandlerGuard.h"
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "hotkeys/AtomTable.h"
#include "hotkeys/HotkeyTables.h"
#include "platform/PlatformServices.h"

#include <QComboBox>

namespace {

// The fields, controls and settings of one hotkey slot.
struct Slot {
    // References into the form: assigning through a Slot, even a copied one, changes the form's
    // own field.
    int& key;
    int& modifier;
    int& id;
    QComboBox* keyList;
    QComboBox* modifierList;
    const IntSetting& keySetting;
    const IntSetting& modifierSetting;
};

Slot slotOf(TForm1& f, int slot) {
    switch (slot) {
    case 1:
        return {f.int_cb_Key1, f.int_cb_KeyAdd1, f.RegistHotKeyID1, f.cb_Key1, f.cb_KeyAdd1, Setting::fixedRectangleKey,
                Setting::fixedRectangleModifier};
    case 2:
        return {f.int_cb_Key2, f.int_cb_KeyAdd2, f.RegistHotKeyID2, f.cb_Key2, f.cb_KeyAdd2, Setting::markedRegionKey,
                Setting::markedRegionModifier};
    // Takes slot 3, and with it any number other than 1 and 2.
    default:
        return {f.int_cb_Key3, f.int_cb_KeyAdd3, f.RegistHotKeyID3, f.cb_Key3, f.cb_KeyAdd3, Setting::wholeDesktopKey,
                Setting::wholeDesktopModifier};
    }
}

// Registers the slot from its index fields; a key index of 0 or less registers nothing.
void registerSlot(TForm1& f, int slot) {
    Slot s = slotOf(f, slot);
    if (s.key <= 0)
        return;
    // An index without a table entry gives 0, so a modifier list with no selection (-1) registers
    // the bare key.
    const unsigned virtualKey = Hotkeys::virtualKeyOf(s.key);
    const unsigned modifiers = Hotkeys::modifierFlagsOf(s.modifier);
    // The id comes from the slot's name, so it does not depend on the key. Each add raises the
    // atom's count by one, and releaseHotKey lowers it by one.
    s.id = globalAtoms().add(Hotkeys::atomName(slot));
    // Made for the first slot that has a key and reused afterwards. The handler holds the form by
    // reference, so the form must outlive the use of the handler.
    if (!f.hotkeyGrabber)
        f.hotkeyGrabber =
            f.platform().makeHotkeyGrabber([&f](int id) { runHandler(f.platform().dialogs(), [&] { f.WMHotKey(id); }); });
    // A refused combination simply never fires; the slot keeps its id.
    f.hotkeyGrabber->registerHotKey(s.id, modifiers, virtualKey);
    // The check follows the registration and only warns: slots that share a combination are left
    // as they are.
    f.CheckKeySettings();
}

// A change of either list of a slot: store both selections, release, copy all six, register.
void changeSlot(TForm1& f, int slot) {
    const Slot s = slotOf(f, slot);
    // Reads the lists directly, because the form's index fields still hold the previous choice
    // until copyHotkeySelections runs below.
    f.settings().change([&](SettingsChange& w) {
        w.set(s.keySetting, s.keyList->currentIndex());
        w.set(s.modifierSetting, s.modifierList->currentIndex());
    });
    // Needs the slot's old id, which registerSlot overwrites, so the release has to come first.
    f.releaseHotKey(slot);
    // registerSlot and its clash check read the index fields, not the lists, so these must be
    // refreshed before it runs.
    f.copyHotkeySelections();
    registerSlot(f, slot);
}

}  // namespace

void TForm1::fillHotkeyLists() {
    const QStringList keys = Hotkeys::keyTexts();
    const QStringList modifiers = Hotkeys::modifierTexts();
    for (QComboBox* list : {cb_Key1, cb_KeyAdd1, cb_Key2, cb_KeyAdd2, cb_Key3, cb_KeyAdd3}) {
        // Without this, filling the lists a second time would append every entry again.
        list->clear();
        const bool isKeyList = list == cb_Key1 || list == cb_Key2 || list == cb_Key3;
        list->addItems(isKeyList ? keys : modifiers);
    }
}

// QComboBox reports -1 when nothing is selected; registerSlot treats such a key as no hotkey.
void TForm1::copyHotkeySelections() {
    int_cb_KeyAdd1 = cb_KeyAdd1->currentIndex();
    int_cb_Key1 = cb_Key1->currentIndex();
    int_cb_KeyAdd2 = cb_KeyAdd2->currentIndex();
    int_cb_Key2 = cb_Key2->currentIndex();
    int_cb_KeyAdd3 = cb_KeyAdd3->currentIndex();
    int_cb_Key3 = cb_Key3->currentIndex();
}

void TForm1::releaseHotKey(int slot) {
    Slot s = slotOf(*this, slot);
    // 0 means not registered, so releasing a slot twice, or one that has no key, does nothing.
    if (s.id == 0)
        return;
    // The field is an int, while atoms are 16-bit ids.
    globalAtoms().remove(uint16_t(s.id & 0xFFFF));
    if (hotkeyGrabber)
        hotkeyGrabber->unregisterHotKey(s.id);
    // Writes through the reference to the form's RegistHotKeyID field, which WMHotKey compares
    // with incoming presses.
    s.id = 0;
}

void TForm1::SetHotKey1() {
    registerSlot(*this, 1);
}
void TForm1::SetHotKey2() {
    registerSlot(*this, 2);
}
void TForm1::SetHotKey3() {
    registerSlot(*this, 3);
}

void TForm1::CheckKeySettings() {
    // Each pair is key first, then modifier, the member order of Selection; swapping them would
    // make the test for key 0 look at the modifier.
    const auto clash = Hotkeys::firstClash({{{int_cb_Key1, int_cb_KeyAdd1},
                                             {int_cb_Key2, int_cb_KeyAdd2},
                                             {int_cb_Key3, int_cb_KeyAdd3}}});
    if (clash.first >= 0)
        platform_.dialogs().showMessage(QStringLiteral(
            "キーの組み合わせが同じです。\n\r\n\r特に理由が無ければ異なるキーにすることをオススメします。"));
}

// changeSlot stores and applies both lists of the slot, so a change of the modifier alone also
// carries the current key.
void TForm1::cb_KeyAdd1Change() {
    changeSlot(*this, 1);
}
void TForm1::cb_KeyAdd2Change() {
    changeSlot(*this, 2);
}
void TForm1::cb_Key3Change() {
    changeSlot(*this, 3);
}
void TForm1::cb_KeyAdd3Change() {
    changeSlot(*this, 3);
}

// Matches the id against those that registerSlot left in the form; an id that fits no slot is
// ignored. Slots 1 and 3 both call CapSave and differ here only in the text set just before it,
// while slot 2 goes to CropCapSave.
void TForm1::WMHotKey(int id) {
    if (id == RegistHotKeyID1) {
        tTxtScshoType = QStringLiteral("固定範囲(キー)");
        CapSave();
    } else if (id == RegistHotKeyID2) {
        tTxtScshoType = QStringLiteral("毎回範囲指定(キー)");
        CropCapSave();
    } else if (id == RegistHotKeyID3) {
        tTxtScshoType = QStringLiteral("全画面(キー)");
        CapSave();
    }
}

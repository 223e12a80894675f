// The image folder, the image list with count and total size, and the size cap.
#include "app/Settings.h"
#include "app/TForm1.h"
#include "app/widgets/TEdit.h"

#include <QCheckBox>
#include <QFileInfo>

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

int TForm1::FileSearch(const QString&, const QString&) { return 0; }
void TForm1::CountImages() {}
void TForm1::CalcFolderSizeAndDelete() {}
void TForm1::btn_FolderClick() {}
void TForm1::btn_OpenFolderClick() {}
void TForm1::chk_CapaClick() {
    edt_Capa->setEnabled(chk_Capa->isChecked());
    writeSettings([&](SettingsWriter& w) { w.write(Keys::FolderCapacityEnabled, chk_Capa->isChecked()); });
}
void TForm1::edt_CapaExit() {}
void TForm1::edt_CapaMouseLeave() {}

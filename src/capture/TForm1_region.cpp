// The fixed rectangle chosen in the region picker, and the each-time capture.
#include "app/TForm1.h"

void TForm1::btn_SetRectClick() {}
void TForm1::CropCapSave() {}

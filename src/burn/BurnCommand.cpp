#include "app/unit_Main.h"

// Burn disc: all listed files to one data disc.
void Tfrm_Main::btn_BurnClick() {}

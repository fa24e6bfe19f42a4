#include "app/unit_Main.h"

// Convert, Extract audio and the typed converter command.
void Tfrm_Main::btn_ConvertClick() {}
void Tfrm_Main::btn_CommandClick() {}
void Tfrm_Main::btn_ExtractClick() {}

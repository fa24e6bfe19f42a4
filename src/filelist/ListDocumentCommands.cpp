#include "app/unit_Main.h"

// File list documents: New, Open, Save.
void Tfrm_Main::New1Click() {}
void Tfrm_Main::Open1Click() {}
void Tfrm_Main::Save1Click() {}

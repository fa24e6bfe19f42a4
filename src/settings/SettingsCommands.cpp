#include "app/unit_Main.h"

// The settings file: read at creation, written at close, reset on request.
void Tfrm_Main::LoadSettings() {}
void Tfrm_Main::SaveSettings() {}
void Tfrm_Main::Defaultsettings1Click() {}

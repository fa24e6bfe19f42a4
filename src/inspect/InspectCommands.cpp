#include "app/unit_Main.h"

// Preview, Properties and Play of the first selected row.
void Tfrm_Main::btn_PlayClick() {}
void Tfrm_Main::btn_PropertiesClick() {}
void Tfrm_Main::Play1Click() {}

#include "app/unit_Main.h"

// Theme, help and About.
void Tfrm_Main::Darktheme1Click() {}
void Tfrm_Main::SetColors(bool Default) { Q_UNUSED(Default) }
void Tfrm_Main::Help1Click() {}
void Tfrm_Main::About1Click() {}

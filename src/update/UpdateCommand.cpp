#include "app/unit_Main.h"

// The update check started at first show.
void Tfrm_Main::tmr_UpdateTimer() { tmr_Update.stop(); }

#include "app/unit_Main.h"

// Command-line processing: adds the files named on the command line and starts the job.
void Tfrm_Main::tmr_ParamTimer() { tmr_Param.stop(); }

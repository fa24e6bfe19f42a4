/*
 * Holds the shared dialog pointer; the dialog's parent is the main window.
 */
#include "filelist/unit_AddFiles.h"

#include "app/unit_Main.h"

Tfrm_AddFiles* frm_AddFiles = nullptr;

Tfrm_AddFiles::Tfrm_AddFiles(Tfrm_Main* main) : QDialog(main) {}

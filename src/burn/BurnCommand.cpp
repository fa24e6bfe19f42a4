#include "app/unit_Main.h"
#include "burn/unit_Burn.h"
#include "filelist/FileListModel.h"

// Burn disc: all listed files to one data disc.
void Tfrm_Main::btn_BurnClick() {
    if (Files()->rowCount() == 0)
        btn_AddClick();
    if (Files()->rowCount() == 0)
        return;
    frm_Burn = new Tfrm_Burn(this);
    frm_Burn->exec();
    delete frm_Burn;
    frm_Burn = nullptr;
}

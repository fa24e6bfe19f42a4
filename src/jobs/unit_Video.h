#pragma once

#include "jobs/RunWindow.h"

// Converts every listed file into the chosen container.
class Tfrm_Video : public RunWindow {
    Q_OBJECT
public:
    Tfrm_Video(QWidget* owner, RunLaunch launch);
};

extern Tfrm_Video* frm_Video;

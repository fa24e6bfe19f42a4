#pragma once

#include "jobs/RunWindow.h"

// Converts every listed file into the chosen container.
class Tfrm_Video : public RunWindow {
    Q_OBJECT
public:
    explicit Tfrm_Video(Tfrm_Main* main);
};

extern Tfrm_Video* frm_Video;

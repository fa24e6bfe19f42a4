#pragma once

#include "jobs/RunWindow.h"

// Saves the audio of every listed file in the chosen audio format.
class Tfrm_Audio : public RunWindow {
    Q_OBJECT
public:
    Tfrm_Audio(QWidget* owner, RunLaunch launch);
};

extern Tfrm_Audio* frm_Audio;

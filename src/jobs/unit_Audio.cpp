#include "jobs/unit_Audio.h"

Tfrm_Audio* frm_Audio = nullptr;

Tfrm_Audio::Tfrm_Audio(Tfrm_Main* main)
    : RunWindow(main, RunKind::Audio,
                {QSize(478, 374), 468, 461, QMargins(2, 4, 2, 0), 228,
                 QStringLiteral("Saving audio...")}) {
    setObjectName(QStringLiteral("frm_Audio"));
}

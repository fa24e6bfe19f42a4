/*
 * Sets up the audio-saving run window with its fixed sizes, margins and caption, passing the
 * launch to RunWindow.
 */
#include "jobs/unit_Audio.h"

Tfrm_Audio* frm_Audio = nullptr;

Tfrm_Audio::Tfrm_Audio(QWidget* owner, RunLaunch launch)
    : RunWindow(
          owner, RunKind::Audio,
          {QSize(478, 374), 468, 461, QMargins(2, 4, 2, 0), 228, QStringLiteral("Saving audio...")},
          std::move(launch)) {
    setObjectName(QStringLiteral("frm_Audio"));
}

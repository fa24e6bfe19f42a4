/*
 * Builds the video-saving run window: RunWindow gets RunKind::Video, fixed layout sizes, a
 * progress caption and the launch.
 */
#include "jobs/unit_Video.h"

Tfrm_Video* frm_Video = nullptr;

Tfrm_Video::Tfrm_Video(QWidget* owner, RunLaunch launch)
    : RunWindow(
          owner, RunKind::Video,
          {QSize(494, 405), 483, 480, QMargins(4, 4, 4, 0), 244, QStringLiteral("Saving video...")},
          std::move(launch)) {
    setObjectName(QStringLiteral("frm_Video"));
}

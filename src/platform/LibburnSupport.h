#pragma once

#include "platform/DiscBurner.h"

#include <QString>

// What every user of libburn in this process shares: the library's start and end, its message
// queue, and the meaning of its media profiles and drive roles.

// The blocks libburn writes and genisoimage counts in.
inline constexpr qint64 LibburnBlockBytes = 2048;

// Drive roles of burn_drive_get_drive_role
inline constexpr int RoleOptical = 1;
inline constexpr int RoleSequentialWriteOnly = 3;
inline constexpr int RoleFileWriteOnly = 5;

// burn_initialize on the first call, burn_finish when the last user releases it.
bool AcquireLibburn();
void ReleaseLibburn();

// The first error libburn reported since the last look, with the system's text for its errno;
// empty when there was none.
QString TakeLibburnError();
void DiscardLibburnMessages();

// Whether libburn's write thread has said its last word since the last discard. The drive
// can read as idle a moment before, while that thread still uses the drive.
bool WriteThreadEnded();

TMediumTypeCode CodeOfProfile(int profile);

// The speed (libburn's units of 1000 bytes per second) that stands for 1x on the medium of
// the profile; 0 when the profile has none.
double SpeedUnitOfProfile(int profile);

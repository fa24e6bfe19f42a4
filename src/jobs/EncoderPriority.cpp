/*
 * Turns the position chosen in the "Priority:" box into a thread priority and gives it to the
 * encoder. A position outside the catalogue's list is ignored.
 */
#include "jobs/EncoderPriority.h"

#include "platform/MediaEncoder.h"
#include "profiles/Catalogue.h"

namespace {
// Normal, and any value the switch does not list, falls through to the return after it.
TThreadPriority ToEncoderPriority(Catalogue::EncoderPriority priority) {
    switch (priority) {
    case Catalogue::EncoderPriority::Idle:
        return TThreadPriority::Idle;
    case Catalogue::EncoderPriority::Lowest:
        return TThreadPriority::Lowest;
    case Catalogue::EncoderPriority::Highest:
        return TThreadPriority::Highest;
    case Catalogue::EncoderPriority::Normal:
        break;
    }
    return TThreadPriority::Normal;
}
} // namespace

void ApplyPriority(MediaEncoder& encoder, int priorityPosition) {
    if (priorityPosition >= 0 && priorityPosition < Catalogue::Priorities().size())
        encoder.SetThreadPriority(ToEncoderPriority(Catalogue::PriorityAt(priorityPosition)));
}

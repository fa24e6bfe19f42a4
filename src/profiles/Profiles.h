#pragma once

#include "profiles/Catalogue.h"

#include <QStringList>

// Ready-made settings. A profile is nothing but entries of the catalogue's lists; applying
// one writes their positions into the setting boxes and nothing else.
namespace Profiles {

// One profile. Cells name entries of the catalogue's lists; nullptr leaves the box as it
// is, and for the video encoder keeps the entry that the container's refill selects.
struct ProfileRow {
    const char* format; // the entry of the format list
    const char* container;
    const char* videoEncoder;
    const char* frameSize;
    const char* videoBitrate;
    const char* frameRate;
    const char* sampleRate;
    const char* audioBitrate;
    const char* channel;
    const char* audioEncoder;
};

const QStringList& Types();
// The formats of a type, in list order; empty for a position outside the type list.
QStringList Formats(int typePosition);
// The row for a type and format position, or nullptr when there is none.
const ProfileRow* Find(int typePosition, int formatPosition);
int RowCount();

// What the format list shows after a type is chosen: the type's formats, the first one
// selected. Nothing is applied.
struct FormatListFill {
    QStringList entries;
    int selected = -1;
};
FormatListFill FormatsForType(int typePosition);

// Applies the profile at (type, format) to the box positions. Returns true when a row
// was found: the caller then selects the new container and refills the encoder lists
// before it sets the other positions. Positions that name an entry the list lacks
// come out as −1 (no selection). "Original parameters" resets the picture and sound
// boxes to their first entry, but never the container, the encoders or the audio bit rate.
bool Apply(int typePosition, int formatPosition, bool originalParameters, SettingPositions& boxes);

} // namespace Profiles

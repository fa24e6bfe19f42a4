#pragma once

#include <QStringList>

class DiscBurner;

// The burner speed that stands for 1x of a DVD; also the unit of the fixed list.
constexpr int DvdSpeedUnit = 1385;

struct SpeedChoices {
    QStringList items; // "16x", "12x", ...; the first stands for the fastest speed
    int speedUnit = DvdSpeedUnit;
};

// Selects the drive at drivePosition (0-based) and lists the speeds it offers for its
// medium by probing downwards from the fastest in steps of 1x; the drive's own rounding
// decides which speeds appear. Without a disc, or when the drive reports no speed, the list
// is the fixed one from 16x down to 2x; an image file (as the last medium read found) has
// no speed at all and gets an empty list. Leaves the burner at its fastest speed.
SpeedChoices FillSpeedList(DiscBurner& burner, int drivePosition, bool noDisc);

// The burner speed for the item at index: -1 (the fastest) for the first item or a list of
// one, else the item's multiple of speedUnit.
int ChosenSpeed(const QStringList& items, int index, int speedUnit);

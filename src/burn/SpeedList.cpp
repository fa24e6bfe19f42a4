/*
 * Builds the write-speed list for one drive by selecting it, reading its fastest speed and probing
 * lower speeds one unit at a time, keeping each new text the drive reports. ChosenSpeed turns a
 * picked item back into a burner speed.
 */
#include "burn/SpeedList.h"

#include "platform/DiscBurner.h"

namespace {
const QStringList FixedSpeeds{QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("8x"),
                              QStringLiteral("6x"),  QStringLiteral("4x"),  QStringLiteral("2x")};

// "16x" -> 16; 0 when the text is no multiple.
int Multiple(const QString& text) {
    // Drops the last character before converting: "16x" gives 16, while "x" or "ab" give 0.
    return text.left(text.size() - 1).toInt();
}
} // namespace

SpeedChoices FillSpeedList(DiscBurner& burner, int drivePosition, bool noDisc) {
    burner.SetBurnDevice(drivePosition + 1);
    // -1 asks for the fastest speed, which BurnSpeed then reports as a number.
    burner.SetBurnSpeed(-1);
    const int fastest = burner.BurnSpeed();

    SpeedChoices choices;
    if (!noDisc && burner.MediumInformation().MediumTypeCode == mtcImageFile)
        return choices;
    const int factor = noDisc ? 0 : Multiple(burner.SpeedToText(fastest));
    if (factor <= 0) {
        choices.items = FixedSpeeds;
        return choices;
    }
    // For example, a fastest speed of 22160 shown as "16x" gives a unit of 1385; a fastest speed
    // below its multiple gives 0 and the fixed list.
    choices.speedUnit = fastest / factor;
    if (choices.speedUnit <= 0) {
        choices.items = FixedSpeeds;
        choices.speedUnit = DvdSpeedUnit;
        return choices;
    }
    // With 22160 and 1385, the probes are 20775, 19390 and so on down to 1385. A text equal to the
    // one before it is skipped, so only adjacent repeats are lost.
    for (int speed = fastest; speed > choices.speedUnit;) {
        speed -= choices.speedUnit;
        burner.SetBurnSpeed(speed);
        const QString text = burner.SpeedToText(burner.BurnSpeed());
        const QString last = choices.items.isEmpty() ? QString() : choices.items.last();
        // An empty text is no speed the user could pick.
        if (!text.isEmpty() && text != last)
            choices.items.append(text);
    }
    if (!choices.items.isEmpty())
        burner.SetBurnSpeed(-1);
    return choices;
}

int ChosenSpeed(const QStringList& items, int index, int speedUnit) {
    // The first item, a list of one or an index outside the list gives -1. Otherwise "8x" with a
    // unit of 1385 gives 11080.
    if (items.size() == 1 || index <= 0 || index >= items.size())
        return -1;
    return Multiple(items.at(index)) * speedUnit;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The picture types a frame can be saved as, in the order the save dialog offers them.
// A name ending in the type's suffix or in its format's name (any case) is of that type.
struct PictureType {
    const char* filter; // the dialog's name filter
    const char* suffix; // what a name of no type gets appended
    const char* format; // the image writer's format
};
const QList<PictureType>& FramePictureTypes();

// How a saved frame is written: the image writer's format and the file's final name.
struct FramePicture {
    QByteArray format;
    QString name;
};

// A name of one of the types keeps its name and is written in its type. Any other name
// (another suffix, or none) is written in the chosen type (an index into FramePictureTypes;
// out of range: the first) with that type's suffix appended, so that the name never says
// something other than what the file holds.
FramePicture ChooseFramePicture(const QString& name, int chosenType);

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The picture types a frame can be saved as, in the order the save dialog offers them.
struct PictureType {
    const char* filter; // the dialog's name filter
    const char* suffix; // what a name typed without one gets
    const char* format; // the image writer's format
};
const QList<PictureType>& FramePictureTypes();

// The format a frame saved under `name` is written in: the one its suffix names when
// `writable` (the image writer's formats) has it, else the format of the chosen type.
QByteArray FramePictureFormat(const QString& name, const QList<QByteArray>& writable,
                              const QByteArray& chosenFormat);

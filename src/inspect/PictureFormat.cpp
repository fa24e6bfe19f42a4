#include "inspect/PictureFormat.h"

#include <QFileInfo>

const QList<PictureType>& FramePictureTypes() {
    // PNG first: it keeps the frame exactly as it was decoded.
    static const QList<PictureType> types{
        {"PNG Image (*.png)", "png", "png"},
        {"JPEG Image File (*.jpg *.jpeg)", "jpg", "jpeg"},
        {"Bitmaps (*.bmp)", "bmp", "bmp"},
    };
    return types;
}

QByteArray FramePictureFormat(const QString& name, const QList<QByteArray>& writable,
                              const QByteArray& chosenFormat) {
    const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && writable.contains(suffix))
        return suffix;
    return chosenFormat;
}

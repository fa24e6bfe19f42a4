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

FramePicture ChooseFramePicture(const QString& name, int chosenType) {
    const QList<PictureType>& types = FramePictureTypes();
    const QString suffix = QFileInfo(name).suffix();
    for (const PictureType& type : types) {
        if (suffix.compare(QLatin1String(type.suffix), Qt::CaseInsensitive) == 0 ||
            suffix.compare(QLatin1String(type.format), Qt::CaseInsensitive) == 0)
            return {type.format, name};
    }
    const PictureType& chosen =
        chosenType >= 0 && chosenType < types.size() ? types.at(chosenType) : types.constFirst();
    // "frame." takes the suffix after its own dot rather than a second one.
    const QString dot = name.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
    return {chosen.format, name + dot + QLatin1String(chosen.suffix)};
}

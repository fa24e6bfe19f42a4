#include "app/Pictograms.h"

#include <QString>

namespace {
const char* const PictogramFiles[] = {
    "convert", "command", "extract", "burn", "add", "paste", "preview", "properties", "remove",
};
} // namespace

QIcon PictogramIcon(Pictogram pictogram) {
    const auto index = static_cast<int>(pictogram);
    // Drawn as vectors, so both the 24 px and the 48 px sizes come out sharp.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(PictogramFiles[index])));
}

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/icons/reelsmith.svg"));
}

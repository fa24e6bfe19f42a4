#include "burn/BurnFlow.h"

#include "burn/BurnTexts.h"
#include "platform/DiscBurner.h"

#include <QFileInfo>

namespace {
// The root folder of the disc, as the burner names it.
const QString RootFolder = QStringLiteral("\\");
} // namespace

bool DiscInserted(const DiscBurner& burner) {
    return burner.MediumInformation().MediumTypeCode != mtcUnknown && burner.LastError() == 0;
}

bool BuildBurnProject(DiscBurner& burner, const BurnRequest& request, const BurnLog& log,
                      const std::function<bool()>& askContinue) {
    burner.ClearAll();
    burner.SetProjectType(ptISOUDF);
    if (request.eject)
        burner.Options.Switches |= osEjectAfterBurn;
    else
        burner.Options.Switches &= ~static_cast<unsigned>(osEjectAfterBurn);
    burner.Options.CacheSize = BurnCacheBytes;
    burner.Options.VolumeLabel = request.volumeLabel;

    log(BurnText::AddingFiles, LogColor::Green);
    bool someRefused = false;
    for (const BurnSource& file : request.files) {
        const QFileInfo info(file.path);
        if (!info.exists())
            continue;
        burner.AddFile(file.path, RootFolder, file.caption, false, spDontSavePath);
        if (burner.LastError() != 0) {
            log(RefusedFileLine(burner.LastErrorText(), file.path), LogColor::Red);
            someRefused = true;
        } else if (info.size() > LargestIso9660File) {
            log(LargeFileLine(file.path), LogColor::Black);
        }
    }
    if (someRefused && !askContinue())
        return false;

    log(QString(), LogColor::Black);
    log(DataLine(burner.DataProjectCount(), burner.DataProjectSize() + ProjectSizeAllowance),
        LogColor::Black);
    log(DiscLine(burner.MediumInformation()), LogColor::Black);
    log(QString(), LogColor::Black);

    burner.Prepare();
    if (burner.LastError() != 0) {
        log(burner.LastErrorText(), LogColor::Red);
        log(QString(), LogColor::Black);
        return false;
    }
    return true;
}

/*
 * Sizes a burn and builds its data project on a DiscBurner. BurnBytes and KnownDiscSpace give the
 * needed and free bytes, and DiscFillOf turns them into a permille and the status text.
 * BuildBurnProject clears the burner, sets the project's options, adds each existing file to the
 * disc's root and prepares the project, logging through the caller's callback.
 */
#include "burn/BurnFlow.h"

#include "burn/BurnTexts.h"
#include "common/TextFormat.h"
#include "platform/DiscBurner.h"

#include <QFileInfo>
#include <cmath>

namespace {
// The root folder of the disc, as the burner names it.
const QString RootFolder = QStringLiteral("\\");

constexpr double Mebibyte = 1024.0 * 1024.0;
constexpr int FullPermille = 1000;
} // namespace

bool DiscInserted(const DiscBurner& burner) {
    // A known medium type is not enough: an error from the last burner call also means there is no
    // usable disc.
    return burner.MediumInformation().MediumTypeCode != mtcUnknown && burner.LastError() == 0;
}

qint64 BurnBytes(const QList<BurnSource>& files) {
    qint64 total = ProjectSizeAllowance;
    for (const BurnSource& file : files) {
        const QFileInfo info(file.path);
        // Missing files are left out here as BuildBurnProject leaves them out, so the estimate
        // matches the project.
        if (info.exists())
            total += info.size();
    }
    return total;
}

double KnownDiscSpace(const DiscBurner& burner) {
    if (!DiscInserted(burner))
        return 0;
    // A negative free size becomes 0, which DiscFillOf reads as an unknown space.
    return qMax(0.0, burner.MediumInformation().MediumFreeSize);
}

DiscFill DiscFillOf(qint64 bytes, double discBytes) {
    DiscFill fill;
    const double needed = static_cast<double>(bytes);
    fill.text = SizeToText(bytes);
    if (discBytes <= 0)
        return fill;
    fill.known = true;
    fill.over = needed > discBytes;
    // For example, 1,200,000,000 bytes on a 4,700,000,000-byte disc give floor(255.3) = 255;
    // anything larger than the disc is capped at 1000.
    fill.permille =
        static_cast<int>(qMin<double>(FullPermille, std::floor(FullPermille * needed / discBytes)));
    fill.text += QStringLiteral(" of ") + SizeToText(std::llround(discBytes));
    if (fill.over) {
        // However little it is, what does not fit never reads as nothing.
        const double excess = qMax(Mebibyte, needed - discBytes);
        fill.text +=
            QStringLiteral(", ") + SizeToText(std::llround(excess)) + QStringLiteral(" too much");
    }
    return fill;
}

bool BuildBurnProject(DiscBurner& burner, const BurnRequest& request, const BurnLog& log,
                      const std::function<bool()>& askContinue) {
    burner.ClearAll();
    burner.SetProjectType(ptISOUDF);
    // The switch is cleared as well as set, so the request alone decides it, whatever the options
    // held before.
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
        // A refusal is logged and the loop goes on, so every refused file is listed before
        // askContinue is asked, once.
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
    // Uses the burner's own count and size, plus the same allowance BurnBytes adds.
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

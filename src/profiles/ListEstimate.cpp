#include "profiles/ListEstimate.h"

#include "common/TextFormat.h"
#include "profiles/SizeEstimate.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {
// An output's size grows with the length alone: each kind of source is estimated once, for
// an hour, and every row of it scaled to its own length.
constexpr qint64 HourUs = 3600LL * MicrosecondsPerSecond;

// Everything the option text, the extension and the rates can depend on.
using FactsKey =
    std::tuple<bool, bool, qint64, int, int, int, int, bool, int, int, qint64, QString, qint64>;

FactsKey KeyOf(const SourceFacts& s) {
    return {s.known,           s.hasVideo,        s.videoBitRate,  s.frameRateNum,
            s.frameRateDen,    s.width,           s.height,        s.hasAudio,
            s.audioChannels,   s.audioSampleRate, s.audioBitRates, s.firstAudioCodec,
            s.containerBitRate};
}

// An hour of this source's output; none when a rate it depends on is unknown.
std::optional<qint64> HourOf(const SourceFacts& source, EstimatedJob job,
                             const ConversionSnapshot& settings) {
    const bool extraction = job == EstimatedJob::AudioExtraction;
    return SizeEstimate::OutputBytes(BuildJobOptions(settings, extraction, source),
                                     JobExtension(settings, extraction, source), source, HourUs);
}
} // namespace

ListEstimate EstimateList(const std::vector<FileRow>& rows, EstimatedJob job,
                          const ConversionSnapshot& settings) {
    ListEstimate estimate;
    if (job == EstimatedJob::TypedCommand) {
        estimate.optionsKnown = false;
        estimate.unknownFiles = static_cast<int>(rows.size());
        return estimate;
    }
    std::map<FactsKey, std::optional<qint64>> hours;
    for (const FileRow& row : rows) {
        const qint64 durationUs = row.durationUs();
        std::optional<qint64> hour;
        // A source nobody probed has no rates to keep.
        if (durationUs > 0 && row.source.known) {
            auto [at, added] = hours.try_emplace(KeyOf(row.source));
            if (added)
                at->second = HourOf(row.source, job, settings);
            hour = at->second;
        }
        if (!hour) {
            ++estimate.unknownFiles;
            continue;
        }
        ++estimate.knownFiles;
        estimate.bytes += std::llround(double(*hour) * double(durationUs) / double(HourUs));
    }
    return estimate;
}

std::optional<qint64> LeastOutputBytes(const ListEstimate& estimate) {
    if (!estimate.optionsKnown || estimate.knownFiles == 0)
        return std::nullopt;
    return estimate.bytes;
}

QString EstimateText(const ListEstimate& estimate) {
    if (estimate.knownFiles + estimate.unknownFiles == 0)
        return QString();
    const QString lead = QStringLiteral("Estimated output: ");
    const std::optional<qint64> least = LeastOutputBytes(estimate);
    if (!least)
        return lead + QStringLiteral("unknown");
    return lead + (estimate.unknownFiles > 0 ? QStringLiteral("at least ") : QString()) +
           SizeToText(*least);
}

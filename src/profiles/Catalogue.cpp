/*
 * Holds the fixed choice lists as function-local static QStringLists built on first use, plus
 * helpers that turn a list position or an entry's text into what a conversion needs. The container
 * table is the single source for both the video format list and each container's encoder lists, so
 * their positions line up. The extension lookups map a format position or an ffmpeg codec name to
 * a file suffix, with ".mka" as the catch-all.
 */
#include "profiles/Catalogue.h"

#include <QThread>
#include <algorithm>
#include <array>
#include <vector>

namespace Catalogue {

namespace {
// Converts Latin-1 literals; every entry passed here is plain ASCII.
QStringList List(const std::vector<const char*>& entries) {
    QStringList list;
    for (const char* entry : entries)
        list << QString::fromLatin1(entry);
    return list;
}

struct ContainerEntry {
    const char* name;
    std::vector<const char*> video;
    std::vector<const char*> audio;
};

// One row per container, in the order of the container list.
const std::array<ContainerEntry, 10> Containers{{
    {"AVI", {"MPEG4", "H.264", "DivX", "xVid"}, {"MP3", "AC3"}},
    {"M4V", {"MPEG4", "H.264"}, {"AAC"}},
    {"MKV", {"MPEG4", "H.264", "H.265", "xVid"}, {"MP3", "AAC"}},
    {"MOV", {"MPEG4", "H.264", "H.265"}, {"AAC"}},
    {"MP4", {"MPEG4", "H.264", "H.265"}, {"AAC", "AC3"}},
    {"MPG", {"MPEG2"}, {"MP2"}},
    {"TS", {"H.264", "H.265"}, {"AC3"}},
    {"VOB", {"MPEG2"}, {"MP2", "AC3"}},
    {"WebM", {"VP8"}, {"OGG"}},
    {"WMV", {"WMV"}, {"WMA"}},
}};

// Extracted files, by the position of the audio format list. A copied stream's file type
// depends on its codec, so its entry here is only the fallback.
const std::array<const char*, 6> AudioExtensions{".mp3", ".wav", ".ogg", ".flac", ".wma", ".mka"};

struct CodecExtension {
    const char* codec; // ffmpeg's short name
    const char* extension;
};
// The file type made for a copied audio codec.
constexpr std::array<CodecExtension, 8> CopiedExtensions{{
    {"aac", ".m4a"},
    {"mp3", ".mp3"},
    {"vorbis", ".ogg"},
    {"opus", ".opus"},
    {"flac", ".flac"},
    {"ac3", ".ac3"},
    {"wmav1", ".wma"},
    {"wmav2", ".wma"},
}};
constexpr const char* PcmCodecPrefix = "pcm_";
constexpr const char* PcmExtension = ".wav";
// WAV holds little-endian samples only; the big-endian ones of MOV and AIFF files would be
// refused.
constexpr const char* BigEndianSuffix = "be";
// Matroska takes nearly every audio codec.
constexpr const char* AnyCodecExtension = ".mka";
} // namespace

const QStringList& VideoFormats() {
    // Built once from the container table, so position i of this list is row i of Containers and
    // of EncoderLists.
    static const QStringList list = [] {
        QStringList names;
        for (const ContainerEntry& container : Containers)
            names << QString::fromLatin1(container.name);
        return names;
    }();
    return list;
}

// Thirty entries, matching FrameSizeCount: "Original" sits at position 0, and the last one,
// "7680x4800", is the custom slot.
const QStringList& VideoFrameSizes() {
    static const QStringList list =
        List({"Original",  "128x96",    "160x120",   "176x144",   "320x200",   "320x240",
              "352x288",   "640x350",   "640x480",   "704x576",   "720x480",   "800x600",
              "852x480",   "1024x768",  "1280x720",  "1280x1024", "1366x768",  "1600x1200",
              "1600x1024", "1920x1080", "1920x1200", "2048x1536", "2560x1600", "2560x2048",
              "3200x2048", "3840x2400", "4096x2160", "5120x4096", "6400x4096", "7680x4800"});
    return list;
}

QString DefaultCustomFrameSize() {
    return VideoFrameSizes().last();
}

int FrameSizePositionFor(const QStringList& entries, const QString& size) {
    if (entries.size() < 2)
        return -1;
    // The search starts at 1, so "Original" is never matched. With the stock list, "640x480" gives
    // 8, while "1000x1000" falls through to 29, the custom slot.
    for (int i = 1; i < entries.size(); ++i)
        if (entries.at(i) == size)
            return i;
    return static_cast<int>(entries.size()) - 1;
}

const QStringList& VideoAspects() {
    static const QStringList list = List({"Original", "4:3", "16:9", "37:20", "47:20"});
    return list;
}

const QStringList& VideoFrameRates() {
    static const QStringList list = List({"Original", "10", "15", "25", "30"});
    return list;
}

const QStringList& VideoBitrates() {
    static const QStringList list =
        List({"Original", "256",   "384",   "512",   "640",   "768",   "900",   "1000",
              "1200",     "1500",  "2000",  "2500",  "3000",  "4000",  "5000",  "6000",
              "7000",     "8000",  "9000",  "10000", "12000", "15000", "18000", "20000",
              "25000",    "30000", "35000", "40000", "45000", "50000"});
    return list;
}

const QStringList& AudioFormats() {
    static const QStringList list = List({"MP3", "WAV", "OGG", "FLAC", "WMA", "Original (copy)"});
    return list;
}

const QStringList& AudioSampleRates() {
    static const QStringList list = List({"Original", "8000", "11025", "22050", "44100", "48000"});
    return list;
}

const QStringList& AudioChannels() {
    static const QStringList list = List({"Original", "Mono", "Stereo"});
    return list;
}

const QStringList& AudioBitrates() {
    static const QStringList list = List({"32", "40", "48", "56", "64", "80", "96", "128", "160",
                                          "192", "224", "256", "320", "384"});
    return list;
}

QStringList ThreadsFor(int processorCores) {
    constexpr int ListedAtLeast = 8;
    QStringList list;
    // The bound is the larger of 8 and the core count. 4 cores give "1" to "8", 12 cores give "1"
    // to "12", and 0 or a negative count still gives 8 entries.
    for (int count = 1; count <= std::max(ListedAtLeast, processorCores); ++count)
        list << QString::number(count);
    return list;
}

const QStringList& Threads() {
    // Cached on the first call, so a later change in the reported core count does not alter the
    // list.
    static const QStringList list = ThreadsFor(QThread::idealThreadCount());
    return list;
}

const QStringList& Priorities() {
    static const QStringList list = List({"Idle", "Low", "Normal", "High"});
    return list;
}

ContainerEncoders EncoderLists(int containerPosition) {
    if (containerPosition < 0 || containerPosition >= static_cast<int>(Containers.size()))
        return {};
    const ContainerEntry& container = Containers[static_cast<size_t>(containerPosition)];
    return {List(container.video), List(container.audio)};
}

QString ContainerExtension(int containerPosition) {
    if (containerPosition < 0 || containerPosition >= VideoFormats().size())
        return {};
    // Lowercases the display name: "WebM" gives ".webm" and "MP4" gives ".mp4".
    return QLatin1Char('.') + VideoFormats().at(containerPosition).toLower();
}

QString AudioFormatExtension(int audioFormatPosition) {
    if (audioFormatPosition < 0 || audioFormatPosition >= static_cast<int>(AudioExtensions.size()))
        return {};
    // Position CopyAudioFormat (5), "Original (copy)", yields the ".mka" fallback.
    return QString::fromLatin1(AudioExtensions[static_cast<size_t>(audioFormatPosition)]);
}

QString CopiedAudioExtension(const QString& codec) {
    // Little-endian PCM is tested first. "pcm_s16le" gives ".wav", while "pcm_s24be" fails the
    // suffix test, matches no table row and ends as ".mka".
    if (codec.startsWith(QLatin1String(PcmCodecPrefix)) &&
        !codec.endsWith(QLatin1String(BigEndianSuffix)))
        return QLatin1String(PcmExtension);
    // The match on ffmpeg's name is exact and case-sensitive: "aac" gives ".m4a" and "wmav2" gives
    // ".wma", while an unlisted codec such as "dts" gets ".mka".
    for (const CodecExtension& entry : CopiedExtensions)
        if (codec == QLatin1String(entry.codec))
            return QLatin1String(entry.extension);
    return QLatin1String(AnyCodecExtension);
}

EncoderPriority PriorityAt(int priorityPosition) {
    // Positions follow the Priorities list. Position 2 ("Normal") and any position outside 0–3,
    // including −1, give Normal.
    switch (priorityPosition) {
    case 0:
        return EncoderPriority::Idle;
    case 1:
        return EncoderPriority::Lowest;
    case 3:
        return EncoderPriority::Highest;
    default:
        return EncoderPriority::Normal;
    }
}

int ThreadCount(const QString& threadsText) {
    bool ok = false;
    const int count = threadsText.toInt(&ok);
    // toInt fails on text such as "abc" and leaves ok false. That text, "0" and "-3" all give 1,
    // while "12" gives 12.
    return ok && count > 0 ? count : 1;
}

} // namespace Catalogue

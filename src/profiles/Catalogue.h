#pragma once

#include <QString>
#include <QStringList>

// The choice lists of the settings pages and what their entries mean. The windows fill
// their boxes from here, and the profiles, the option builders and the runs read the
// same tables, so an entry is spelled in one place only.
namespace Catalogue {

// " Video settings " page
const QStringList& VideoFormats();
const QStringList& VideoFrameSizes(); // the last entry is the custom slot's first text
const QStringList& VideoAspects();
const QStringList& VideoFrameRates();
const QStringList& VideoBitrates(); // kilobits per second

// " Audio settings " page
const QStringList& AudioFormats();     // extraction only
constexpr int CopyAudioFormat = 5;     // "Original (copy)": the first audio stream as it is
const QStringList& AudioSampleRates(); // hertz
const QStringList& AudioChannels();
const QStringList& AudioBitrates(); // kilobits per second; no "Original" entry

// " CPU usage " page
// "1" to "8", or to the number of processor cores where that is more: how many files are
// converted at the same time.
const QStringList& Threads();
QStringList ThreadsFor(int processorCores);
const QStringList& Priorities();

// Initial positions; every other list starts at its first entry.
constexpr int InitialPriority = 2;     // "Normal"
constexpr int InitialAudioBitrate = 7; // "128": the first entries sound poor

// The frame size list never grows or shrinks: a custom size always replaces the text
// of its last entry.
constexpr int FrameSizeCount = 30;
constexpr int CustomFrameSizePosition = FrameSizeCount - 1;
QString DefaultCustomFrameSize();

// Where a custom size goes in the frame size list as it stands: the first entry after
// "Original" with the same text, else the last entry, whose text the size replaces.
// −1 for a list too short to have a custom slot.
int FrameSizePositionFor(const QStringList& entries, const QString& size);

// The encoder entries a container offers; both are empty for a position outside the
// container list.
struct ContainerEncoders {
    QStringList video;
    QStringList audio;
};
ContainerEncoders EncoderLists(int containerPosition);

// Output extension of a video conversion ("." + container in lower case) and of an
// audio extraction; empty for a position outside the list.
QString ContainerExtension(int containerPosition);
QString AudioFormatExtension(int audioFormatPosition);
// The output extension of an extraction that copies an audio stream of this codec
// (ffmpeg's short name: "aac", "pcm_s16le"); ".mka" for a codec without a file type of its own
// and for big-endian PCM, which WAV cannot hold.
QString CopiedAudioExtension(const QString& codec);

// Priority of the encoder's work, by the position of the priority list.
enum class EncoderPriority { Idle, Lowest, Normal, Highest };
EncoderPriority PriorityAt(int priorityPosition);

// The number of files converted at once for a "Threads" entry; 1 when it is not a number.
int ThreadCount(const QString& threadsText);

} // namespace Catalogue

// The positions of every setting box (−1 = nothing selected). The encoder positions refer
// to the lists of the container at videoFormat.
struct SettingPositions {
    int videoFormat = 0;
    int videoEncoder = 0;
    int frameSize = 0;
    int aspect = 0;
    int frameRate = 0;
    int videoBitrate = 0;
    int audioFormat = 0;
    int audioEncoder = 0;
    int sampleRate = 0;
    int channel = 0;
    int audioBitrate = Catalogue::InitialAudioBitrate;
};

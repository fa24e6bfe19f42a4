/*
 * Runs property checks on one fuzz input each. List documents and the settings file must read back
 * unchanged after a save. Option text without quotes must split exactly on blanks. The progress
 * reader must give the same blocks whether the bytes arrive at once or in two pieces. Arbitrary
 * bytes opened as media must either fail with a message or give stream answers that agree. A
 * failed check prints its property and aborts the process, which the fuzzer records as a crash.
 */
#include "FuzzBodies.h"

#include "filelist/ListDocument.h"
#include "filelist/RowBuilder.h"
#include "platform/FFDecoder.h"
#include "platform/FfmpegProgress.h"
#include "common/OptionText.h"
#include "settings/IniFile.h"
#include "settings/StoredValues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
// Aborting rather than throwing or returning makes any broken property a crash, the one outcome
// both the fuzzer and a replaying test detect.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition)
        Fail(what);
}

// Keys of the settings file the program reads, by section.
const char* const MainKeys[] = {"LocOption",        "Location", "AddPath", "AddView", "Update",
                                "OriginalSettings", "Custom",   "Column1", "Column2", "Column3",
                                "Column4",          "Height",   "Width",   "Tab",     "Maximized"};
const char* const ConversionKeys[] = {
    "Dark",          "ProfileType",   "ProfileFormat", "CPUusage",        "Threads",
    "VideoFormat2",  "VideoEncoder2", "VideoAspect2",  "VideoFrameSize2", "VideoFrameRate2",
    "VideoBitRate2", "AudioFormat2",  "AudioEncoder2", "AudioChannel2",   "AudioSampleRate2",
    "AudioBitRate2"};

// Three parallel lists with one entry per key read, in section order, so two readings compare
// equal only if every key agrees as text, as integer and as bool.
struct Reading {
    QStringList strings;
    QList<int> integers;
    QList<bool> bools;
    bool operator==(const Reading& other) const {
        return strings == other.strings && integers == other.integers && bools == other.bools;
    }
};

// N is deduced from the key array, so each section reads exactly the keys listed for it.
template <size_t N>
void ReadSection(const IniFile& ini, const char* section, const char* const (&keys)[N],
                 Reading& reading) {
    const QString name = QString::fromLatin1(section);
    for (const char* key : keys) {
        const QString k = QString::fromLatin1(key);
        // Each key is read three ways because the program may treat one value as text, number or
        // switch; the fixed defaults make a missing key read the same in both files being
        // compared.
        reading.strings << ini.ReadString(name, k, QStringLiteral("\x01"));
        reading.integers << ini.ReadInteger(name, k, -7);
        reading.bools << ini.ReadBool(name, k, true);
    }
}

Reading ReadAll(const IniFile& ini) {
    Reading reading;
    ReadSection(ini, "Reelsmith", MainKeys, reading);
    ReadSection(ini, "Settings", ConversionKeys, reading);
    // Index 6 is the "Custom" value of the first section (LocOption is 0), so the frame-size check
    // also runs on whatever text that key held.
    reading.strings << ValidCustomFrameSize(reading.strings.at(6));
    return reading;
}

// A fresh reader each call keeps the two feeds independent of earlier runs; with cut equal to the
// input size the second feed gets no bytes.
QVector<FfmpegProgressBlock> ReadProgress(const QByteArray& input, qsizetype cut) {
    FfmpegProgressReader reader;
    QVector<FfmpegProgressBlock> blocks = reader.Feed(input.left(cut));
    blocks += reader.Feed(input.mid(cut));
    return blocks;
}

bool SameBlock(const FfmpegProgressBlock& a, const FfmpegProgressBlock& b) {
    // x != x holds only for NaN, so two NaN fields count as equal while NaN against 1.5 does not.
    auto same = [](double x, double y) { return x == y || (x != x && y != y); };
    return a.frame == b.frame && same(a.fps, b.fps) && same(a.quality, b.quality) &&
           same(a.bitRateKbps, b.bitRateKbps) && a.totalSize == b.totalSize &&
           a.outTimeUs == b.outTimeUs && a.end == b.end;
}
} // namespace

void FuzzListDocument(const QByteArray& input) {
    const QStringList entries = ParseListDocument(input);
    for (const QString& entry : entries) {
        // Every entry ParseListDocument returns must be non-empty and single-line, whatever bytes
        // came in.
        Check(!entry.isEmpty(), "a document entry is never empty");
        Check(!entry.contains(QLatin1Char('\r')) && !entry.contains(QLatin1Char('\n')),
              "a document entry holds no line break");
    }
    // Round trip: writing the parsed entries and parsing again must give the identical list, in
    // the same order.
    Check(ParseListDocument(ListDocumentBytes(entries)) == entries,
          "a saved list reads back as the same entries");
}

void FuzzSettingsFile(const QByteArray& input) {
    IniFile ini;
    ini.LoadText(input);
    // First reading of every key, taken before anything is written.
    const Reading first = ReadAll(ini);

    // What the program saves must read back as what it read.
    IniFile again;
    again.LoadText(ini.Text());
    // The text the loader produces must carry every value unchanged, including keys whose values
    // were malformed.
    Check(ReadAll(again) == first, "the saved text reads back as the same values");

    // Writing one of our keys keeps the rest of the file readable.
    ini.WriteString(QStringLiteral("Reelsmith"), QStringLiteral("Location"),
                    QString::fromUtf8(input.left(64)).remove(QLatin1Char('\n')));
    // The input size is used as a value that varies with each input and is always non-negative.
    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Threads"), input.size());
    IniFile written;
    written.LoadText(ini.Text());
    // The reload goes through a new IniFile, so the value must survive the written text rather
    // than the in-memory object.
    Check(written.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Threads"), -1) ==
              input.size(),
          "a written integer reads back");
}

void FuzzOptionText(const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    const QStringList arguments = SplitOptionText(text);
    const bool unclosed = HasUnclosedQuote(text);
    // The blank-splitting comparison applies only when the text has no double quote, single quote
    // or backslash; other text is checked only for not crashing.
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\'')) &&
        !text.contains(QLatin1Char('\\'))) {
        Check(!unclosed, "text without quotes has no unclosed quote");
        // Without quotes or escapes, splitting is splitting on blanks.
        QStringList plain;
        // Runs of space, tab, CR and LF separate words, and SkipEmptyParts drops the empty pieces
        // at the ends, e.g. "  -a\t-b " gives "-a" and "-b".
        for (const QString& word :
             text.split(QRegularExpression(QStringLiteral("[ \\t\\r\\n]+")), Qt::SkipEmptyParts))
            plain << word;
        Check(arguments == plain, "unquoted text splits on blanks");
    }
}

void FuzzFfmpegProgress(const QByteArray& input) {
    // The first byte picks where to cut, anywhere from 0 to the full size: for a 10-byte input
    // starting with byte value 25, 25 % 11 = 3 bytes go first and 7 after.
    const qsizetype cut =
        input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % (input.size() + 1);
    const QVector<FfmpegProgressBlock> whole = ReadProgress(input, input.size());
    const QVector<FfmpegProgressBlock> pieces = ReadProgress(input, cut);
    Check(whole.size() == pieces.size(), "the same number of blocks, however the bytes arrive");
    for (qsizetype i = 0; i < whole.size(); ++i) {
        Check(SameBlock(whole[i], pieces[i]), "the same blocks, however the bytes arrive");
        // Counts and times are either -1 or non-negative, so no parse may produce another
        // negative.
        Check(whole[i].outTimeUs >= -1 && whole[i].frame >= -1 && whole[i].totalSize >= -1,
              "a value is -1 or a count");
    }
}

void FuzzMediaProbe(const QByteArray& input) {
    // The statics are set up once per process: one temporary folder and file path, and one decoder
    // whose libraries load once; each input then only rewrites the file.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/reelsmith-fuzz-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("input.bin"));
    static FFDecoder decoder;
    static const bool loaded = decoder.LoadAVLib(QString());
    Check(loaded, "the media libraries load");
    {
        // The inner scope closes the file before the decoder opens it, so all bytes are flushed.
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  file.write(input) == input.size(),
              "the input is written");
    }
    // An input that cannot be opened is fine, as long as it leaves a non-empty error message.
    if (!decoder.LoadFile(path)) {
        Check(!decoder.LastErrMsg().isEmpty(), "a failed open says why");
        return;
    }
    // What the adding window does with an opened file.
    const FileRow row = BuildFileRow(ReadProbedFile(decoder, path, input.size()), QString());
    (void)row;
    (void)decoder.FormatName();
    Check(decoder.VideoStreamCount() >= 0, "a stream count is not negative");
    // Stream indices from -1 to 16 include out-of-range ones on both sides; stream info must be
    // returned exactly when the index is a video stream.
    for (int stream = -1; stream <= 16; ++stream) {
        TVideoStreamInfo video;
        Check(decoder.GetVideoStreamInfos(video, stream) == decoder.IsVideoStream(stream),
              "stream values exist exactly for video streams");
    }
    // Closing after every input leaves the shared decoder ready for the next one.
    decoder.CloseFile();
}

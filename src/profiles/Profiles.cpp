/*
 * Holds the ready-made profiles as a static table of types, each with its rows, and serves the
 * profiles page from it. Types, Formats and Find index that table by the positions of the type and
 * format boxes, and give an empty list or nullptr for any position outside it, including −1 for a
 * box with no selection. Apply turns a row's names into positions in the catalogue's lists by
 * exact text match. The caller must refill the encoder lists for the new container before it
 * selects those positions. The table is built on first use and lives until the program ends, so
 * the row pointers Find returns stay valid.
 */
#include "profiles/Profiles.h"

#include <vector>

namespace Profiles {

namespace {
// A type of the type list: its name as the type box shows it, and its rows in the order the format
// list shows them.
struct TypeEntry {
    const char* name;
    std::vector<ProfileRow> rows;
};

// nullptr cells leave their box unchanged.
// Five cells below would name the second entry of an encoder list that holds only one
// (the video encoder of "HD MPEG", both encoders of "HD WMV", the audio encoder of the two
// MOV device rows and of "Apple TV 2 DD"). They select the one entry that list holds, so
// that these profiles give a working codec option instead of none.
const std::vector<TypeEntry>& Table() {
    // Built on the first call and never changed: 6 types holding 40 rows in all. Each row's cells
    // follow ProfileRow's field order: format entry, container, video encoder, frame size, video
    // bit rate, frame rate, sample rate, audio bit rate, channel, audio encoder. For example, "VOB
    // (*.vob)" names 720x480, 5000, frame rate 30, 44100, 256, Stereo and MP2.
    static const std::vector<TypeEntry> table{
        {"General",
         {
             {"AVI (*.avi)", "AVI", "MPEG4", nullptr, "Original", nullptr, "44100", "128", "Stereo",
              "MP3"},
             {"M4V (*.m4v)", "M4V", "MPEG4", nullptr, "Original", nullptr, "44100", "96", "Stereo",
              "AAC"},
             {"MKV (*.mkv)", "MKV", "MPEG4", nullptr, "Original", nullptr, "44100", "128", "Stereo",
              "MP3"},
             {"QuickTime (*.mov)", "MOV", "MPEG4", nullptr, "Original", nullptr, "44100", "128",
              "Stereo", "AAC"},
             {"MPEG4 (*.mp4)", "MP4", "MPEG4", nullptr, "Original", nullptr, "44100", "96",
              "Stereo", "AAC"},
             {"MPEG4 AVC (*.mp4)", "MP4", "H.264", nullptr, "Original", nullptr, "44100", "96",
              "Stereo", "AAC"},
             {"MPEG (*.mpg)", "MPG", "MPEG2", nullptr, "Original", nullptr, "44100", "128",
              "Stereo", "MP2"},
             {"VOB (*.vob)", "VOB", "MPEG2", "720x480", "5000", "30", "44100", "256", "Stereo",
              "MP2"},
             {"WebM (*.webm)", "WebM", "VP8", nullptr, "Original", nullptr, "44100", "128",
              "Stereo", "OGG"},
             {"WMV (*.wmv)", "WMV", "WMV", nullptr, "Original", nullptr, "44100", "128", "Stereo",
              "WMA"},
             {"DVD-Video (*.vob)", "VOB", "MPEG2", "720x480", "5000", "30", "44100", "192",
              "Stereo", "MP2"},
         }},
        {"HD Video",
         {
             {"HD AVI (*.avi)", "AVI", "H.264", "1920x1080", "10000", nullptr, "48000", "192",
              "Stereo", "AC3"},
             {"HD XviD (*.avi)", "AVI", "xVid", "1920x1080", "9000", nullptr, "44100", "128",
              "Stereo", "MP3"},
             {"HD MKV (*.mkv)", "MKV", "H.264", "1920x1080", "7000", nullptr, "44100", "192",
              "Stereo", "MP3"},
             {"HD MPEG4 (*.mp4)", "MP4", "MPEG4", "1920x1080", "7000", nullptr, "44100", "128",
              "Stereo", "AAC"},
             {"HD AVC (*.mp4)", "MP4", "H.264", "1920x1080", "7000", nullptr, "44100", "192",
              "Stereo", "AAC"},
             {"HD MPEG (*.mpg)", "MPG", "MPEG2", "1920x1080", "10000", nullptr, "44100", "128",
              "Stereo", "MP2"},
             {"HD TS (*.ts)", "TS", "H.264", "1920x1080", "7000", nullptr, "44100", "192", "Stereo",
              "AC3"},
             {"HD VOB (*.vob)", "VOB", "MPEG2", "1920x1080", "10000", nullptr, "44100", "384",
              "Stereo", "MP2"},
             {"HD WebM (*.webm)", "WebM", "VP8", "1920x1080", "4000", nullptr, "44100", "128",
              "Stereo", "OGG"},
             {"HD WMV (*.wmv)", "WMV", "WMV", "1920x1080", "7000", nullptr, "48000", "128",
              "Stereo", "WMA"},
         }},
        {"4K Video",
         {
             {"4K AVI (*.avi)", "AVI", "H.264", "4096x2160", "25000", nullptr, "44100", "192",
              "Stereo", "AC3"},
             {"4K XviD (*.avi)", "AVI", "xVid", "4096x2160", "25000", nullptr, "44100", "128",
              "Stereo", "MP3"},
             {"4K MKV (*.mkv)", "MKV", "H.264", "4096x2160", "25000", nullptr, "44100", "192",
              "Stereo", "MP3"},
             {"4K MPEG4 (*.mp4)", "MP4", "MPEG4", "4096x2160", "25000", nullptr, "44100", "128",
              "Stereo", "AAC"},
             {"4K AVC (*.mp4)", "MP4", "H.264", "4096x2160", "25000", nullptr, "44100", "128",
              "Stereo", "AAC"},
             {"4K TS (*.ts)", "TS", "H.264", "4096x2160", "25000", nullptr, "44100", "192",
              "Stereo", "AC3"},
             {"4K WebM (*.webm)", "WebM", "VP8", "4096x2160", "25000", nullptr, "44100", "128",
              "Stereo", "OGG"},
         }},
        {"iPhone",
         {
             {"iPhone 5/6 MOV (*.mov)", "MOV", "MPEG4", "640x480", "1500", nullptr, "44100", "128",
              "Stereo", "AAC"},
             {"iPhone 5/6 MPEG4 (*.mp4)", "MP4", "H.264", "640x480", "2000", nullptr, "44100",
              "128", "Stereo", "AAC"},
             {"iPhone 5/6 HD (*.mp4)", "MP4", "H.264", "1920x1080", "7000", nullptr, "48000", "160",
              "Stereo", "AAC"},
             {"iPhone 5/6 720p (*.mp4)", "MP4", "H.264", "1280x720", "7000", nullptr, "48000",
              "160", "Stereo", "AAC"},
             {"iPhone 7/8/X HD (*.mp4)", "MP4", "H.264", "1920x1080", "9000", nullptr, "48000",
              "160", "Stereo", "AAC"},
         }},
        {"iPad",
         {
             {"iPad 4/Pro/Air MOV (*.mov)", "MOV", "MPEG4", "640x480", "1500", nullptr, "44100",
              "128", "Stereo", "AAC"},
             {"iPad 4/Pro/Air HD (*.mp4)", "MP4", "H.264", "1920x1080", "9000", nullptr, "48000",
              "160", "Stereo", "AAC"},
             {"iPad 4/Pro/Air 720p (*.mp4)", "MP4", "H.264", "1280x720", "3000", nullptr, "48000",
              "160", "Stereo", "AAC"},
         }},
        {"Apple TV",
         {
             {"Apple TV 2 DD (*.m4v)", "M4V", "H.264", "1280x720", "3000", nullptr, "48000", "128",
              "Stereo", "AAC"},
             {"Apple TV 3/4 DD (*.m4v)", "M4V", "H.264", "1920x1200", "5000", nullptr, "48000",
              "128", "Stereo", "AAC"},
             {"Apple TV MPEG4 (*.mp4)", "MP4", "H.264", "720x480", "1500", nullptr, "48000", "128",
              "Stereo", "AAC"},
             {"Apple TV HD (*.mp4)", "MP4", "H.264", "1280x720", "3000", "25", "48000", "128",
              "Stereo", "AAC"},
         }},
    };
    return table;
}

// Position of a named entry, −1 when the list lacks it.
int PositionIn(const QStringList& list, const char* entry) {
    // The match is exact and case-sensitive on the whole entry, so "h.264" would not find "H.264".
    // indexOf's size type is narrowed to int.
    return static_cast<int>(list.indexOf(QString::fromLatin1(entry)));
}

// Writes a position only for a named cell. A nullptr cell keeps the position passed in, while a
// name the list lacks writes −1.
void SetIfNamed(int& position, const QStringList& list, const char* entry) {
    if (entry)
        position = PositionIn(list, entry);
}
} // namespace

// The type names, in table order. They are built from the table on the first call, so every later
// call returns the same list.
const QStringList& Types() {
    static const QStringList list = [] {
        QStringList names;
        for (const TypeEntry& type : Table())
            names << QString::fromLatin1(type.name);
        return names;
    }();
    return list;
}

QStringList Formats(int typePosition) {
    QStringList formats;
    // Any out-of-range position gives an empty list, including −1 from a type box with no
    // selection.
    if (typePosition < 0 || typePosition >= static_cast<int>(Table().size()))
        return formats;
    for (const ProfileRow& row : Table()[static_cast<size_t>(typePosition)].rows)
        formats << QString::fromLatin1(row.format);
    return formats;
}

const ProfileRow* Find(int typePosition, int formatPosition) {
    // Both positions are checked against the table before indexing. The returned pointer refers
    // into the static table.
    if (typePosition < 0 || typePosition >= static_cast<int>(Table().size()))
        return nullptr;
    const auto& rows = Table()[static_cast<size_t>(typePosition)].rows;
    if (formatPosition < 0 || formatPosition >= static_cast<int>(rows.size()))
        return nullptr;
    return &rows[static_cast<size_t>(formatPosition)];
}

// Sums the rows of every type: 11 + 10 + 7 + 5 + 3 + 4 = 40 with the table as it stands.
int RowCount() {
    int count = 0;
    for (const TypeEntry& type : Table())
        count += static_cast<int>(type.rows.size());
    return count;
}

FormatListFill FormatsForType(int typePosition) {
    FormatListFill fill;
    fill.entries = Formats(typePosition);
    // Selecting position 0 of an empty list leaves it without a selection.
    fill.selected = fill.entries.isEmpty() ? -1 : 0;
    return fill;
}

bool Apply(int typePosition, int formatPosition, bool originalParameters, SettingPositions& boxes) {
    // Cells the row leaves nullptr keep the positions the caller passed in, so the caller must
    // fill boxes with the current positions first.
    const ProfileRow* row = Find(typePosition, formatPosition);
    if (row) {
        // Every row names its container, so the video format position is always rewritten, to −1
        // if the catalogue lacks that name.
        boxes.videoFormat = PositionIn(Catalogue::VideoFormats(), row->container);
        // The container's refill selects the first entry of both encoder lists.
        boxes.videoEncoder = 0;
        boxes.audioEncoder = 0;
        // The encoder names are looked up in the lists the new container offers, not in the lists
        // the boxes show now.
        const Catalogue::ContainerEncoders encoders = Catalogue::EncoderLists(boxes.videoFormat);
        // For "HD MKV (*.mkv)" the frame rate cell is nullptr, so frameRate stays as passed in.
        // Its frame size, bit rates, sample rate and channel are looked up by name.
        SetIfNamed(boxes.frameRate, Catalogue::VideoFrameRates(), row->frameRate);
        SetIfNamed(boxes.videoEncoder, encoders.video, row->videoEncoder);
        SetIfNamed(boxes.frameSize, Catalogue::VideoFrameSizes(), row->frameSize);
        SetIfNamed(boxes.videoBitrate, Catalogue::VideoBitrates(), row->videoBitrate);
        SetIfNamed(boxes.sampleRate, Catalogue::AudioSampleRates(), row->sampleRate);
        SetIfNamed(boxes.audioBitrate, Catalogue::AudioBitrates(), row->audioBitrate);
        SetIfNamed(boxes.channel, Catalogue::AudioChannels(), row->channel);
        SetIfNamed(boxes.audioEncoder, encoders.audio, row->audioEncoder);
    }
    // This runs whether or not a row was found. Because it comes after the row's cells, it
    // overrides the frame size, frame rate, video bit rate, sample rate and channel the row set,
    // and it is the only step that changes the aspect. For example, "HD MKV" with the box checked
    // ends at frame size 0 but keeps the position of "192" in the audio bit rate list.
    if (originalParameters) {
        boxes.aspect = 0;
        boxes.frameRate = 0;
        boxes.frameSize = 0;
        boxes.videoBitrate = 0;
        boxes.sampleRate = 0;
        boxes.channel = 0;
    }
    // The result is false even when originalParameters has already reset positions, and the caller
    // still writes those back.
    return row != nullptr;
}

} // namespace Profiles

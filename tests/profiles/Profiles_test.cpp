/*
 * Checks the profile table against the catalogue's option lists and checks how applying a row
 * moves a set of combo-box positions. Helpers turn entry text into list positions, so each
 * expectation reads as a named entry instead of a bare index. Touched() gives a starting state
 * that differs from position 0 in every box, which makes both "set" and "left alone" visible after
 * Profiles::Apply. Locate() finds a row's type and format index from its display name, so the
 * tests do not depend on row order.
 */
#include "profiles/Catalogue.h"
#include "profiles/Profiles.h"

#include <gtest/gtest.h>

namespace {
// Returns the entry's position, or -1 when the list lacks it; the tests use -1 for a misspelt cell
// or an unknown name.
int At(const QStringList& list, const char* entry) {
    return static_cast<int>(list.indexOf(QLatin1String(entry)));
}

// Positions that differ from the first start everywhere the profiles may leave them alone.
SettingPositions Touched() {
    // Every field this sets starts away from 0, so a box that Apply resets reads 0 and a box it
    // leaves alone keeps these values. The encoder boxes keep their defaults, and the tests check
    // those only with >= 0.
    SettingPositions boxes;
    boxes.videoFormat = At(Catalogue::VideoFormats(), "WMV");
    boxes.frameSize = At(Catalogue::VideoFrameSizes(), "640x480");
    boxes.aspect = At(Catalogue::VideoAspects(), "16:9");
    boxes.frameRate = At(Catalogue::VideoFrameRates(), "15");
    boxes.videoBitrate = At(Catalogue::VideoBitrates(), "768");
    boxes.audioFormat = At(Catalogue::AudioFormats(), "FLAC");
    boxes.sampleRate = At(Catalogue::AudioSampleRates(), "8000");
    boxes.channel = At(Catalogue::AudioChannels(), "Mono");
    boxes.audioBitrate = At(Catalogue::AudioBitrates(), "40");
    return boxes;
}

// A row's address as Apply and Find take it: index into Types() and index into that type's
// Formats().
struct Located {
    int type;
    int format;
};
// Scans the types in order and takes the first one whose list holds the name, so a name listed
// under two types would resolve to the earlier one.
Located Locate(const char* format) {
    for (int type = 0; type < Profiles::Types().size(); ++type) {
        const int position = At(Profiles::Formats(type), format);
        if (position >= 0)
            return {type, position};
    }
    // Neither index is valid here; callers use the result without checking.
    return {-1, -1};
}
} // namespace

TEST(Profiles, FormatListsPerType) {
    EXPECT_EQ(Profiles::Types(),
              QStringList({"General", "HD Video", "4K Video", "iPhone", "iPad", "Apple TV"}));
    const QStringList expected[] = {
        {"AVI (*.avi)", "M4V (*.m4v)", "MKV (*.mkv)", "QuickTime (*.mov)", "MPEG4 (*.mp4)",
         "MPEG4 AVC (*.mp4)", "MPEG (*.mpg)", "VOB (*.vob)", "WebM (*.webm)", "WMV (*.wmv)",
         "DVD-Video (*.vob)"},
        {"HD AVI (*.avi)", "HD XviD (*.avi)", "HD MKV (*.mkv)", "HD MPEG4 (*.mp4)",
         "HD AVC (*.mp4)", "HD MPEG (*.mpg)", "HD TS (*.ts)", "HD VOB (*.vob)", "HD WebM (*.webm)",
         "HD WMV (*.wmv)"},
        {"4K AVI (*.avi)", "4K XviD (*.avi)", "4K MKV (*.mkv)", "4K MPEG4 (*.mp4)",
         "4K AVC (*.mp4)", "4K TS (*.ts)", "4K WebM (*.webm)"},
        {"iPhone 5/6 MOV (*.mov)", "iPhone 5/6 MPEG4 (*.mp4)", "iPhone 5/6 HD (*.mp4)",
         "iPhone 5/6 720p (*.mp4)", "iPhone 7/8/X HD (*.mp4)"},
        {"iPad 4/Pro/Air MOV (*.mov)", "iPad 4/Pro/Air HD (*.mp4)", "iPad 4/Pro/Air 720p (*.mp4)"},
        {"Apple TV 2 DD (*.m4v)", "Apple TV 3/4 DD (*.m4v)", "Apple TV MPEG4 (*.mp4)",
         "Apple TV HD (*.mp4)"},
    };
    // Each type's list is checked twice: once directly, and once as FormatsForType's fill, which
    // must also select the first entry.
    for (int type = 0; type < static_cast<int>(std::size(expected)); ++type) {
        EXPECT_EQ(Profiles::Formats(type), expected[type]);
        const Profiles::FormatListFill fill = Profiles::FormatsForType(type);
        EXPECT_EQ(fill.entries, expected[type]);
        EXPECT_EQ(fill.selected, 0);
    }
    // 11 + 10 + 7 + 5 + 3 + 4 = 40 rows across the six types.
    EXPECT_EQ(Profiles::RowCount(), 40);
    // Type 6 is one past the last type; the fill is then empty with selected -1, meaning no
    // selection.
    EXPECT_TRUE(Profiles::FormatsForType(6).entries.isEmpty());
    EXPECT_EQ(Profiles::FormatsForType(6).selected, -1);
}

// Every cell must name an entry of its list (for the encoders: of the list its container's
// refill gives), so a misspelt cell fails here instead of leaving a box without selection.
TEST(Profiles, EveryCellNamesACatalogueEntry) {
    int rows = 0;
    for (int type = 0; type < Profiles::Types().size(); ++type) {
        for (int format = 0; format < Profiles::Formats(type).size(); ++format) {
            const Profiles::ProfileRow* row = Profiles::Find(type, format);
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(row->format);
            ++rows;
            // The container is looked up first because the encoder cells are checked against that
            // container's lists, not against a global list.
            const int container = At(Catalogue::VideoFormats(), row->container);
            ASSERT_GE(container, 0);
            const Catalogue::ContainerEncoders encoders = Catalogue::EncoderLists(container);
            EXPECT_GE(At(encoders.video, row->videoEncoder), 0);
            EXPECT_GE(At(encoders.audio, row->audioEncoder), 0);
            // A null frame size or frame rate means the row leaves that box alone; a named one
            // must be past position 0, which is the position the original-parameters reset uses.
            if (row->frameSize) {
                EXPECT_GE(At(Catalogue::VideoFrameSizes(), row->frameSize), 1);
            }
            // Bitrates may name position 0, unlike sample rate and channel, which must be >= 1.
            EXPECT_GE(At(Catalogue::VideoBitrates(), row->videoBitrate), 0);
            if (row->frameRate) {
                EXPECT_GE(At(Catalogue::VideoFrameRates(), row->frameRate), 1);
            }
            EXPECT_GE(At(Catalogue::AudioSampleRates(), row->sampleRate), 1);
            EXPECT_GE(At(Catalogue::AudioBitrates(), row->audioBitrate), 0);
            EXPECT_GE(At(Catalogue::AudioChannels(), row->channel), 1);

            // Applying any row selects an entry in every box it touches.
            for (bool original : {false, true}) {
                SettingPositions boxes = Touched();
                // Both modes are tried from the same touched start, so an encoder or audio bitrate
                // left at -1 would show up here.
                ASSERT_TRUE(Profiles::Apply(type, format, original, boxes));
                EXPECT_EQ(boxes.videoFormat, container);
                EXPECT_GE(boxes.videoEncoder, 0);
                EXPECT_GE(boxes.audioEncoder, 0);
                EXPECT_GE(boxes.audioBitrate, 0);
            }
        }
    }
    // Matches RowCount(), so Find returned a row for every listed format.
    EXPECT_EQ(rows, 40);
}

TEST(Profiles, HdAviWithAndWithoutOriginalParameters) {
    const Located hdAvi = Locate("HD AVI (*.avi)");
    const SettingPositions before = Touched();

    SettingPositions original = before;
    // With original parameters the row still sets the container, both encoders and the audio
    // bitrate.
    ASSERT_TRUE(Profiles::Apply(hdAvi.type, hdAvi.format, true, original));
    EXPECT_EQ(original.videoFormat, At(Catalogue::VideoFormats(), "AVI"));
    EXPECT_EQ(original.videoEncoder, 1); // "H.264"
    EXPECT_EQ(original.audioEncoder, 1); // "AC3"
    EXPECT_EQ(original.audioBitrate, At(Catalogue::AudioBitrates(), "192"));
    // These six boxes go back to position 0 whatever the row names.
    for (int reset : {original.frameSize, original.videoBitrate, original.sampleRate,
                      original.channel, original.frameRate, original.aspect})
        EXPECT_EQ(reset, 0);
    EXPECT_EQ(original.audioFormat, before.audioFormat); // extraction format: not a profile's

    SettingPositions own = before;
    ASSERT_TRUE(Profiles::Apply(hdAvi.type, hdAvi.format, false, own));
    // Without original parameters the row's own cells apply.
    EXPECT_EQ(own.frameSize, At(Catalogue::VideoFrameSizes(), "1920x1080"));
    EXPECT_EQ(own.videoBitrate, At(Catalogue::VideoBitrates(), "10000"));
    EXPECT_EQ(own.sampleRate, At(Catalogue::AudioSampleRates(), "48000"));
    EXPECT_EQ(own.channel, At(Catalogue::AudioChannels(), "Stereo"));
    // The HD AVI row names no frame rate or aspect, so the touched values survive.
    EXPECT_EQ(own.frameRate, before.frameRate);
    EXPECT_EQ(own.aspect, before.aspect);
}

TEST(Profiles, CellsThatLeaveBoxesAloneOrNameASecondEntry) {
    // A "General" row other than the VOB rows keeps a chosen frame size.
    const Located mkv = Locate("MKV (*.mkv)");
    SettingPositions boxes = Touched();
    ASSERT_TRUE(Profiles::Apply(mkv.type, mkv.format, false, boxes));
    EXPECT_EQ(boxes.frameSize, Touched().frameSize);
    EXPECT_EQ(boxes.frameRate, Touched().frameRate);
    // The row's bitrate cell names position 0 itself, so this is not a reset.
    EXPECT_EQ(boxes.videoBitrate, 0); // "Original" is a value of its own here

    // The VOB rows and "Apple TV HD" set a frame rate.
    for (const auto& [format, rate] :
         {std::pair{"VOB (*.vob)", "30"}, std::pair{"DVD-Video (*.vob)", "30"},
          std::pair{"Apple TV HD (*.mp4)", "25"}}) {
        const Located at = Locate(format);
        SettingPositions set = Touched();
        ASSERT_TRUE(Profiles::Apply(at.type, at.format, false, set));
        // The format name is streamed so a failure shows which row failed.
        EXPECT_EQ(set.frameRate, At(Catalogue::VideoFrameRates(), rate)) << format;
    }

    // MP4's refill selects "MPEG4"; this row names the second entry.
    const Located avc = Locate("MPEG4 AVC (*.mp4)");
    SettingPositions mp4 = Touched();
    ASSERT_TRUE(Profiles::Apply(avc.type, avc.format, true, mp4));
    // The expected position is looked up in the encoder list of the container that Apply just
    // selected.
    EXPECT_EQ(mp4.videoEncoder, At(Catalogue::EncoderLists(mp4.videoFormat).video, "H.264"));
}

TEST(Profiles, NoRowAppliesOnlyTheOriginalReset) {
    SettingPositions boxes = Touched();
    // General has 11 formats (0 to 10), so format 11 finds no row and every box stays as it was.
    EXPECT_FALSE(Profiles::Apply(0, 11, false, boxes));
    EXPECT_EQ(boxes.videoFormat, Touched().videoFormat);
    EXPECT_EQ(boxes.frameSize, Touched().frameSize);

    // Type -1 finds no row either, but with original set the reset still runs.
    EXPECT_FALSE(Profiles::Apply(-1, 0, true, boxes));
    EXPECT_EQ(boxes.videoFormat, Touched().videoFormat);
    EXPECT_EQ(boxes.audioBitrate, Touched().audioBitrate);
    // The reset zeroes these boxes even though Apply returned false, while the row-driven boxes
    // above are unchanged.
    EXPECT_EQ(boxes.frameSize, 0);
    EXPECT_EQ(boxes.aspect, 0);
}

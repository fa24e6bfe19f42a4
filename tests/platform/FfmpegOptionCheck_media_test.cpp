#include "platform/FfmpegOptionCheck.h"

#include <gtest/gtest.h>

namespace {
// The text goes to ffmpeg as typed; what it refuses is refused with its own words: unknown
// options, encoders and filters, and values they cannot take.
TEST(FfmpegOptionCheck, TakesWhatFfmpegTakesAndSaysWhyNot) {
    const struct {
        const char* options;
        const char* extension;
        const char* reason; // empty: taken
    } cases[] = {
        {"-c:v mpeg4 -q:v 3 -c:a libmp3lame", ".avi", ""},
        {"-vn -c:a flac", ".mkv", ""},
        {"-vf \"scale=64:48,hflip\" -c:v libx264 -preset ultrafast", ".mp4", ""},
        {"-c:v libx264 -crf 28 -bogus 1 -c:a aac", ".mkv", "Unrecognized option 'bogus'"},
        {"-c:v no_such_encoder", ".mkv", "no_such_encoder"},
        {"-c:v mpeg4 -vf nosuchfilter", ".avi", "No such filter: 'nosuchfilter'"},
        {"-c:v libx264 -crf abc", ".mp4", "abc"},
        // Copying depends on the source, which the run checks file by file: a copy is taken
        // into any container, as are maps of the streams most sources have.
        {"-c:v libx264 -c:a copy", ".mp4", ""},
        {"-c:v libx264 -c:a copy", ".mov", ""},
        {"-c copy", ".mkv", ""},
        {"-c:v mpeg4 -c:a copy", ".avi", ""},
        {"-map 0:v -map 0:a -c:v libx264 -c:a copy", ".m4v", ""},
        {"-c:v mpeg2video -c:a copy", ".vob", ""},
    };
    for (const auto& c : cases) {
        const QString reason =
            CheckFfmpegOptions(QString::fromUtf8(c.options), QString::fromUtf8(c.extension));
        if (*c.reason == '\0')
            EXPECT_TRUE(reason.isEmpty()) << c.options << ": " << reason.toStdString();
        else
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason)))
                << c.options << ": " << reason.toStdString();
    }
}
} // namespace

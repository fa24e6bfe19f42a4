#include "filelist/AcceptedFiles.h"

#include <gtest/gtest.h>

namespace {
TEST(ExtensionTest, SubstringOfTheMaskText) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/v/a.MP4", true},        {"/v/a.mp4", true},
        {"/v/clip.mpe", true},     {"/v/clip.rmv", true},
        {"/v/x.m", true},          {"/v/notes.txt", false},
        {"/v/noextension", false}, {"/v.dir/noextension", false},
        {"/v/a.mp4.part", false},  {"/v/.mkv", true},
        {"/v/a.webm", false},      {"/v/a.TS", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassesExtensionTest(QString::fromUtf8(c.path)), c.accepted) << c.path;
}
} // namespace

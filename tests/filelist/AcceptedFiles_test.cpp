/*
 * Checks PassesExtensionTest on paths. Only whole extensions from the accepted list pass, in any
 * letter case. Prefixes such as .mp, added text such as .part or a semicolon, a bare dot, and a
 * dot only in a folder name all fail. A name made only of an extension, .mkv, passes.
 */
#include "filelist/AcceptedFiles.h"

#include <gtest/gtest.h>

namespace {
TEST(ExtensionTest, WholeExtensionsOfTheListIgnoringCase) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/v/a.MP4", true},       {"/v/a.mp4", true},        {"/v/a.Mp4", true},
        {"/v/a.webm", true},      {"/v/b.m4v", true},        {"/v/c.mts", true},
        {"/v/d.m2ts", true},      {"/v/e.ogv", true},        {"/v/a.TS", true},
        {"/v/.mkv", true},        {"/v/clip.mpe", false},    {"/v/clip.rmv", false},
        {"/v/f.mp", false},       {"/v/x.m", false},         {"/v/g.", false},
        {"/v/notes.txt", false},  {"/v/noextension", false}, {"/v.dir/noextension", false},
        {"/v/a.mp4.part", false}, {"/v/a.avi;", false},      {"/v/a.;", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassesExtensionTest(QString::fromUtf8(c.path)), c.accepted) << c.path;
}
} // namespace

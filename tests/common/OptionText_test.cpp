#include "common/OptionText.h"

#include <gtest/gtest.h>

TEST(SplitOptionText, SplitsLikeAShell) {
    struct Case {
        const char* text;
        QStringList arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"-b:a 32k -c:a libmp3lame -vn", {"-b:a", "32k", "-c:a", "libmp3lame", "-vn"}},
        // Runs of blanks, tabs and line breaks separate, as the builders' double blanks do.
        {"-f webm  -sn ", {"-f", "webm", "-sn"}},
        {" \t-a\r\n b ", {"-a", "b"}},
        {"-vf \"scale=1920:1080,vflip\"  -sn ", {"-vf", "scale=1920:1080,vflip", "-sn"}},
        {"-vf \"drawtext=text=a b\"", {"-vf", "drawtext=text=a b"}},
        // Quotes join the text around them and may give an empty argument.
        {"-metadata title=\"My film\"x", {"-metadata", "title=My filmx"}},
        {"a \"\" b", {"a", "", "b"}},
        {"''", {""}},
        {"'a \"b\" c'", {"a \"b\" c"}},
        {"\"it's\"", {"it's"}},
        // Backslashes: inside double quotes only before '"' and '\'; outside, always.
        {"\"a\\\"b\\\\c\\d\"", {"a\"b\\c\\d"}},
        {"a\\ b c", {"a b", "c"}},
        {"'a\\b'", {"a\\b"}},
        {"end\\", {"end\\"}},
        // An unclosed quote runs to the end.
        {"-vf \"scale=1:2 -sn", {"-vf", "scale=1:2 -sn"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitOptionText(QString::fromUtf8(c.text)), c.arguments) << c.text;
}

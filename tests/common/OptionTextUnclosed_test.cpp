/*
 * Checks HasUnclosedQuote on a table of option texts, each paired with whether a single or double
 * quote is still open when the text ends.
 */
#include "common/OptionText.h"

#include <gtest/gtest.h>

namespace {
TEST(OptionText, UnclosedQuotesAreFound) {
    struct Case {
        const char* text;
        bool unclosed;
    };
    // A backslash escapes the next character, so don\'t has no open quote while it's does, and
    // "a\\" is closed because the doubled backslash is one escaped backslash.
    const Case cases[] = {
        {"", false},
        {"-c:v libx264 -b:v 1000k", false},
        {"-metadata title=\"a b\"", false},
        {"-vf \"drawtext=text='it'\"", false},
        {"-metadata title=\"it's\"", false},
        {"-metadata title=don\\'t", false},
        {"\"\"", false},
        {"\"a\\\\\"", false},
        {"-metadata title=\"a b", true},
        {"\"", true},
        {"-metadata title=it's", true},
        {"'abc", true},
        // An escaped quote does not close the quoted part.
        {"\"a\\\"", true},
        {"\"a\\", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasUnclosedQuote(QString::fromUtf8(c.text)), c.unclosed) << c.text;
}
} // namespace

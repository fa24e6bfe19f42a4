/*
 * Tests the reading of style files, from text and from disk, and the conversion of the compiler's
 * date text into a date. CompleteStyle builds a full style text; one test reads it whole, and
 * another breaks it one way per case and expects each broken form to give no style. The file test
 * writes into a temporary folder. It checks a missing path, an empty path, a good file and a good
 * file padded past the size limit.
 */
#include "app/ProgramInfo.h"
#include "app/StyleFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A complete style: every palette role plus the three toolbar colours.
QByteArray CompleteStyle(const QByteArray& name = "Night") {
    // The text opens with a comment and a blank line, so a complete style must get past both
    // before its name line.
    QByteArray text = "# a comment\n\nstyle = " + name + "\n";
    // Each role gets a grey made by repeating the shade's two hex digits three times. The first
    // role gets 0x10, which gives "#101010", and the second gets "#111111". Those are the values
    // the next test expects for Window and WindowText, so that test relies on the order of
    // StylePaletteRoles.
    int shade = 0x10;
    for (const QString& role : StylePaletteRoles())
        text += role.toLatin1() + " = #" + QByteArray::number(shade++, 16).repeated(3) + "\r\n";
    // These lines end in a plain newline while the role lines end in CRLF, so the parser must take
    // both line ends. The button colours mix upper- and lower-case hex digits.
    text += "Text.disabled = #7a7a7a\n"
            "ButtonHot = #3E4045\nButtonFocused = #62a2e4\nButtonPressed = #2B5B8F\n";
    return text;
}

TEST(StyleFile, ReadsNameColoursAndButtonColours) {
    const std::optional<StyleFile> style = ParseStyleFile(CompleteStyle());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->name, QStringLiteral("Night"));
    // The colour map holds exactly the palette roles: the disabled line and the three button keys
    // land elsewhere.
    EXPECT_EQ(style->colors.size(), StylePaletteRoles().size());
    EXPECT_EQ(style->colors.value(QStringLiteral("Window")), 0x101010u);
    EXPECT_EQ(style->colors.value(QStringLiteral("WindowText")), 0x111111u);
    // "Text.disabled" fills the disabled map under the bare role name "Text", and it is the only
    // entry there.
    EXPECT_EQ(style->disabledColors.value(QStringLiteral("Text")), 0x7A7A7Au);
    EXPECT_EQ(style->disabledColors.size(), 1);
    EXPECT_EQ(style->buttonHot, 0x3E4045u);
    EXPECT_EQ(style->buttonFocused, 0x62A2E4u);
    EXPECT_EQ(style->buttonPressed, 0x2B5B8Fu);
}

// Each case starts from the complete text and breaks one thing. The label goes into the failure
// message, so any case that still parses is named.
TEST(StyleFile, DamagedOrIncompleteFilesAreNoStyle) {
    const QByteArray good = CompleteStyle();
    struct Damage {
        const char* what;
        QByteArray text;
    };
    // The cases cover wrong input at each level: the whole file, the name, the set of keys, and
    // the form of one colour value.
    const Damage cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11)},
        {"no name", QByteArray(good).replace("style = Night\n", "")},
        {"empty name", QByteArray(good).replace("style = Night", "style =")},
        {"the standard style's name", CompleteStyle("Windows")},
        {"a role missing", QByteArray(good).replace("Window = #101010", "")},
        {"a button colour missing", QByteArray(good).replace("ButtonPressed = #2B5B8F", "")},
        {"a key repeated", good + "ButtonHot = #000000\n"},
        {"an unknown key", good + "Accent = #000000\n"},
        {"an unknown disabled role", good + "Accent.disabled = #000000\n"},
        {"a line without a key", good + "just words\n"},
        {"a short colour", QByteArray(good).replace("#3E4045", "#3E404")},
        {"a named colour", QByteArray(good).replace("#3E4045", "red")},
        {"a colour with alpha", QByteArray(good).replace("#3E4045", "#3E4045FF")},
        {"not hexadecimal", QByteArray(good).replace("#3E4045", "#3E40G5")},
    };
    // ParseStyleFile returns an optional, so EXPECT_FALSE checks that no style came back.
    for (const auto& c : cases)
        EXPECT_FALSE(ParseStyleFile(c.text)) << c.what;
}

// ReadStyleFile gives no style for a path that names no file, for an empty path, and for a file
// over MaxStyleFileBytes.
TEST(StyleFile, ReadsFilesUpToTheSizeLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dark.vsf"));
    // Truncate makes each write replace the previous content. The lambda reports failure when the
    // file cannot be opened or when fewer bytes are written than given.
    auto write = [&path](const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size();
    };
    EXPECT_FALSE(ReadStyleFile(path)); // missing
    EXPECT_FALSE(ReadStyleFile(QString()));
    ASSERT_TRUE(write(CompleteStyle()));
    EXPECT_TRUE(ReadStyleFile(path));
    // A huge file is not read whole, even when all it adds is blank lines.
    ASSERT_TRUE(write(CompleteStyle() + QByteArray(MaxStyleFileBytes, '\n')));
    EXPECT_FALSE(ReadStyleFile(path));
}

TEST(CompilerDateToDate, ReadsTheCompilersDateText) {
    // The text has the layout of __DATE__, where a one-digit day is padded with a space, hence the
    // two spaces in "Nov  4".
    EXPECT_EQ(CompilerDateToDate("Nov  4 2025"), QDate(2025, 11, 4));
    EXPECT_EQ(CompilerDateToDate("Jan 31 1999"), QDate(1999, 1, 31));
    // An unknown month name gives an invalid date rather than a guess, and so does an empty text.
    EXPECT_FALSE(CompilerDateToDate("Foo  4 2025").isValid());
    EXPECT_FALSE(CompilerDateToDate("").isValid());
    // The build's own date must always parse, whatever day it was compiled.
    EXPECT_TRUE(CompilerDateToDate(__DATE__).isValid());
}
} // namespace

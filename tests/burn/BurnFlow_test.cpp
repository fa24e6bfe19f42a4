/*
 * Tests the burn flow over a fake burner. It covers building a project from a list of sources, the
 * log lines the build writes with their colours, and the question asked when the burner refuses a
 * file. It also covers the helpers that size a burn and compare it with the free space of the
 * disc. The fixture gives the fake a DVD+R with 4,706,074,624 free bytes and makes sparse files in
 * a temporary folder. It records every log line and counts the questions; each question returns
 * the answer the test set before calling Build.
 */
#include "burn/BurnFlow.h"
#include "burn/FakeBurner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A log line paired with its colour, so that whole logs compare in one EXPECT_EQ.
struct Line {
    QString text;
    LogColor color;
    bool operator==(const Line& other) const { return text == other.text && color == other.color; }
};

// gtest finds this overload and uses it to print a Line in failure messages; the colour shows as
// its integer value.
void PrintTo(const Line& line, std::ostream* out) {
    *out << '"' << line.text.toStdString() << "\" colour " << static_cast<int>(line.color);
}

class BurnFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        burner.medium.MediumType = QStringLiteral("DVD+R");
        burner.medium.MediumTypeCode = mtcDVD_PLUS_R;
        // This is 4.38 GiB, the figure the "Disc:" lines show.
        burner.medium.MediumFreeSize = 4706074624.0;
    }

    QString MakeFile(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing leaves a sparse file, so large sizes cost nothing.
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    // Every build uses the volume label "Holiday". The log callback appends to lines; the question
    // callback counts the call and returns the fixture's answer.
    bool Build(const QList<BurnSource>& files, bool eject = true) {
        BurnRequest request;
        request.files = files;
        request.volumeLabel = QStringLiteral("Holiday");
        request.eject = eject;
        return BuildBurnProject(
            burner, request,
            [this](const QString& text, LogColor color) {
                lines.append({text, color});
            },
            [this] {
                ++questions;
                return answer;
            });
    }

    QTemporaryDir dir;
    FakeBurner burner;
    QList<Line> lines;
    int questions = 0;
    bool answer = false;
};

TEST_F(BurnFlow, AddsExistingFilesToTheRootAndLogsTheProject) {
    const QString a = MakeFile(QStringLiteral("a.mp4"), 1000);
    const QString c = MakeFile(QStringLiteral("c.mkv"), 2 * 1048576);
    // gone.mp4 is never made, so it is skipped without a question and only two files reach the
    // burner.
    ASSERT_TRUE(Build({{QStringLiteral("a.mp4"), a},
                       {QStringLiteral("gone.mp4"), dir.filePath(QStringLiteral("gone.mp4"))},
                       {QStringLiteral("c.mkv"), c}},
                      false));

    ASSERT_EQ(burner.added.size(), 2);
    EXPECT_EQ(burner.added[0].name, QStringLiteral("a.mp4"));
    // Files go to the disc's root, written as a single backslash.
    EXPECT_EQ(burner.added[0].folder, QStringLiteral("\\"));
    EXPECT_EQ(burner.added[1].path, c);
    EXPECT_EQ(burner.ProjectType(), ptISOUDF);
    EXPECT_EQ(burner.Options.VolumeLabel, QStringLiteral("Holiday"));
    // 134,217,728 bytes is a 128 MiB cache.
    EXPECT_EQ(burner.Options.CacheSize, 134217728);
    // Only ejection follows the check box; the other switches stay.
    EXPECT_EQ(burner.Options.Switches, unsigned(osFinalize | osUnderrunProtection));
    EXPECT_EQ(burner.prepareCalls, 1);
    EXPECT_EQ(questions, 0);

    // The data line counts the allowance as well as the files: 1,000 + 2,097,152 bytes reads as 3
    // MB, not 2.
    const QList<Line> expected{{QStringLiteral("Adding files..."), LogColor::Green},
                               {QString(), LogColor::Black},
                               {QStringLiteral("Data: 2 files, 3 MB"), LogColor::Black},
                               {QStringLiteral("Disc: DVD+R, 4.38 GB"), LogColor::Black},
                               {QString(), LogColor::Black}};
    EXPECT_EQ(lines, expected);

    lines.clear();
    // The second build runs with eject true, so osEjectAfterBurn joins the switches. A single
    // 1,000-byte file still shows as 1 MB.
    ASSERT_TRUE(Build({{QStringLiteral("a.mp4"), a}}, true));
    EXPECT_TRUE(burner.Options.Switches & osEjectAfterBurn);
    EXPECT_EQ(lines.at(2).text, QStringLiteral("Data: 1 file, 1 MB"));
}

TEST_F(BurnFlow, RefusedFileAsksWhetherToGoOn) {
    const QString a = MakeFile(QStringLiteral("a.mp4"), 10);
    const QString other = MakeFile(QStringLiteral("other.mp4"), 10);
    // The fake refuses a.mp4 by name. other.mp4 comes first in the list, so one file is already
    // added when the refusal comes.
    burner.refusedNames = {QStringLiteral("a.mp4")};
    const QList<BurnSource> files{{QStringLiteral("other.mp4"), other},
                                  {QStringLiteral("a.mp4"), a}};

    // Answering No ends the flow before Prepare. The log then ends with the red refusal line,
    // which names the full path.
    answer = false;
    EXPECT_FALSE(Build(files));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(burner.prepareCalls, 0);
    const QList<Line> refused{
        {QStringLiteral("Adding files..."), LogColor::Green},
        {QStringLiteral("A file with the same name is already on the disc... ") + a,
         LogColor::Red}};
    EXPECT_EQ(lines, refused);

    lines.clear();
    // Answering Yes carries on: after "Adding files...", the refusal and a blank line, the data
    // line is at index 3 and counts only other.mp4.
    answer = true;
    EXPECT_TRUE(Build(files));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(burner.prepareCalls, 1);
    EXPECT_EQ(lines.at(3).text, QStringLiteral("Data: 1 file, 1 MB"));
}

// With no file left to add, the outcome rests on Prepare's error. That error is logged in red at
// index 5 and followed by a blank line.
TEST_F(BurnFlow, NothingLeftAndPrepareFailing) {
    // Files that no longer exist: no question, a data line for nothing, and Prepare decides.
    burner.prepareError = QStringLiteral("There are no files to burn.");
    EXPECT_FALSE(Build({{QStringLiteral("x.mp4"), dir.filePath(QStringLiteral("x.mp4"))}}));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(burner.prepareCalls, 1);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.at(2).text, QStringLiteral("Data: 0 files, 1 MB"));
    EXPECT_EQ(lines.at(5), (Line{QStringLiteral("There are no files to burn."), LogColor::Red}));
    EXPECT_EQ(lines.at(6), (Line{QString(), LogColor::Black}));
}

TEST_F(BurnFlow, WarnsAboutFilesIso9660CannotHold) {
    // 0x100000000 bytes is exactly 4 GiB and is warned about. The edge file is one byte smaller
    // and is not, so the single black warning is followed at once by the blank line.
    const QString big = MakeFile(QStringLiteral("big.ts"), 0x100000000LL);
    const QString edge = MakeFile(QStringLiteral("edge.ts"), 0xFFFFFFFFLL);
    ASSERT_TRUE(Build({{QStringLiteral("big.ts"), big}, {QStringLiteral("edge.ts"), edge}}));
    EXPECT_EQ(
        lines.at(1),
        (Line{QStringLiteral("Larger than 4 GB: only UDF readers see this file whole... ") + big,
              LogColor::Black}));
    EXPECT_EQ(lines.at(2).text, QString());
}

// The bar counts what the burn will take: the listed files that exist and the allowance the
// data line adds.
TEST_F(BurnFlow, BytesOfABurnAndTheSpaceOfItsDisc) {
    const QString a = MakeFile(QStringLiteral("a.mp4"), 1000);
    const QString c = MakeFile(QStringLiteral("c.mkv"), 5 * 1073741824LL);
    // The missing file adds nothing: 1,000 bytes plus 5 GiB plus the allowance.
    EXPECT_EQ(BurnBytes({{QStringLiteral("a.mp4"), a},
                         {QStringLiteral("gone.mp4"), dir.filePath(QStringLiteral("gone.mp4"))},
                         {QStringLiteral("c.mkv"), c}}),
              1000 + 5 * 1073741824LL + ProjectSizeAllowance);
    // An empty list still costs the allowance.
    EXPECT_EQ(BurnBytes({}), ProjectSizeAllowance);

    EXPECT_EQ(KnownDiscSpace(burner), 4706074624.0);
    // A default FakeBurner reports no medium type, so its free size is not counted even when set.
    FakeBurner empty; // no disc: its space is nobody's
    empty.medium.MediumFreeSize = 4706074624.0;
    EXPECT_EQ(KnownDiscSpace(empty), 0);
    // The refused AddFile makes the burner's last call fail, and a failed last read makes the
    // space unknown.
    burner.refusedNames = {QStringLiteral("n")};
    burner.AddFile(a, QStringLiteral("\\"), QStringLiteral("n"), false, spDontSavePath);
    EXPECT_EQ(KnownDiscSpace(burner), 0); // the last read failed
}

// In the program's one size format, as the status line and the burn log count.
TEST(BurnFlowDisc, FillOfTheDisc) {
    constexpr double Dvd = 4706074624.0;
    struct Case {
        qint64 bytes;
        double disc;
        const char* text;
        bool known;
        bool over;
        int permille;
    };
    // Free space and overflow follow from these numbers. 1,201,048,576 bytes is 1.12 GiB and 255
    // per mille of the DVD. 5,101,048,576 minus 4,706,074,624 is 394,973,952 bytes, which rounds
    // to 377 MB over, and the bar is capped at 1000. A CD's 737,280,000 bytes read as 703 MB.
    // Exactly 1 GiB stays in MB as "1,024 MB". A disc of 0 means unknown: the text then has no
    // "of" part and the permille is 0.
    const Case cases[] = {
        {1201048576, Dvd, "1.12 GB of 4.38 GB", true, false, 255},
        {5101048576LL, Dvd, "4.75 GB of 4.38 GB, 377 MB too much", true, true, 1000},
        {4706074624LL, Dvd, "4.38 GB of 4.38 GB", true, false, 1000},
        // However little it is, what does not fit never reads as nothing.
        {4706074625LL, Dvd, "4.38 GB of 4.38 GB, 1 MB too much", true, true, 1000},
        {1048576, 737280000.0, "1 MB of 703 MB", true, false, 1},
        {1073741824, 737280000.0, "1,024 MB of 703 MB, 321 MB too much", true, true, 1000},
        {1201048576, 0, "1.12 GB", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // SCOPED_TRACE puts the expected text into every failure from this loop.
        const DiscFill fill = DiscFillOf(c.bytes, c.disc);
        EXPECT_EQ(fill.text, QLatin1String(c.text));
        EXPECT_EQ(fill.known, c.known);
        EXPECT_EQ(fill.over, c.over);
        EXPECT_EQ(fill.permille, c.permille);
    }
}

TEST(BurnFlowDisc, InsertedNeedsAKnownMediumAndNoError) {
    FakeBurner burner;
    // A default fake has no medium code, so no disc counts as inserted.
    EXPECT_FALSE(DiscInserted(burner));
    burner.medium.MediumTypeCode = mtcCD_R;
    EXPECT_TRUE(DiscInserted(burner));
    // This first AddFile succeeds because nothing is refused yet. The second is refused, and that
    // failed last call hides the known medium again.
    burner.AddFile(QStringLiteral("/x"), QStringLiteral("\\"), QStringLiteral("n"), false,
                   spDontSavePath);
    burner.refusedNames = {QStringLiteral("n")};
    burner.AddFile(QStringLiteral("/x"), QStringLiteral("\\"), QStringLiteral("n"), false,
                   spDontSavePath);
    EXPECT_FALSE(DiscInserted(burner));
}
} // namespace

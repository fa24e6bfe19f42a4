/*
 * Tests of FileListModel ordering, removal and lookup, and of the totals and selection texts built
 * from it. Row makes each test row with a caption, a "/videos/" path, and its duration and size
 * held as decimal text in sub-items. The sorting fixture changes a FileSortState through column
 * clicks and then applies it with Sort, so the state carries over from one click to the next.
 * Names reads the captions back in model order so whole orderings can be compared at once.
 */
#include "filelist/FileListModel.h"
#include "filelist/FileListTexts.h"
#include "filelist/FileSort.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace {
// Duration and size are stored only as text here, so the model's sorting and totals must parse
// these sub-items; the Path sub-item is what IsFileListed is matched against.
FileRow Row(const QString& name, qint64 durationUs, qint64 bytes) {
    FileRow row;
    row.caption = name;
    row.sub(SubItem::Path) = QStringLiteral("/videos/") + name;
    row.sub(SubItem::DurationUs) = QString::number(durationUs);
    row.sub(SubItem::SizeBytes) = QString::number(bytes);
    return row;
}

QStringList Names(const FileListModel& model) {
    QStringList names;
    for (const auto& row : model.rows())
        names << row.caption;
    return names;
}

// Rows go in out of name order, and d.ts has duration 0, the unknown case that must sort as
// shortest.
class FileListSorting : public ::testing::Test {
protected:
    void SetUp() override {
        model.AppendRows(
            {Row(QStringLiteral("b.mp4"), 3000000, 10), Row(QStringLiteral("a.avi"), 1000000, 30),
             Row(QStringLiteral("C.mkv"), 2000000, 20), Row(QStringLiteral("d.ts"), 0, 40)});
    }
    // ColumnClicked only changes the state and moves no row; Sort has to follow for the model to
    // change, which is why every click goes through here.
    void Click(int column) {
        state.ColumnClicked(column);
        model.Sort(state);
    }
    FileListModel model;
    FileSortState state;
};

// The expectations build on each other: each click starts from the state and order the previous
// one left.
TEST_F(FileListSorting, HeaderClickSequences) {
    // The list starts as "Name" ascending, so the first click on "Name" turns it round.
    Click(ColumnName);
    EXPECT_TRUE(state.SortDescending);
    EXPECT_EQ(Names(model), QStringList({"d.ts", "C.mkv", "b.mp4", "a.avi"}));

    // Duration: shortest first (unknown = 0 counts as shortest), then longest first.
    Click(ColumnDuration);
    EXPECT_FALSE(state.SortDescending);
    // Durations 0, 1, 2 and 3 seconds give d, a, C, b.
    EXPECT_EQ(Names(model), QStringList({"d.ts", "a.avi", "C.mkv", "b.mp4"}));
    Click(ColumnDuration);
    EXPECT_TRUE(state.SortDescending);
    EXPECT_EQ(Names(model), QStringList({"b.mp4", "C.mkv", "a.avi", "d.ts"}));

    // Another column starts ascending again.
    Click(ColumnSize);
    EXPECT_EQ(state.SortColumn, ColumnSize);
    EXPECT_FALSE(state.SortDescending);
    // Sizes 10, 20, 30 and 40 bytes give b, C, a, d.
    EXPECT_EQ(Names(model), QStringList({"b.mp4", "C.mkv", "a.avi", "d.ts"}));

    // "Source" orders by file name, ignoring letter case, not by path.
    Click(ColumnSource);
    EXPECT_EQ(Names(model), QStringList({"a.avi", "b.mp4", "C.mkv", "d.ts"}));
}

TEST_F(FileListSorting, EqualKeysKeepTheirOrderAndSelectionFollowsRows) {
    FileListModel same;
    same.AppendRows({Row(QStringLiteral("x1"), 5, 1), Row(QStringLiteral("x2"), 5, 2),
                     Row(QStringLiteral("x3"), 5, 3)});
    FileSortState byDuration;
    byDuration.ColumnClicked(ColumnDuration);
    same.Sort(byDuration);
    // All three durations are equal, so any reordering would show an unstable sort; the rows must
    // keep their append order.
    EXPECT_EQ(Names(same), QStringList({"x1", "x2", "x3"}));

    // The selection watches the fixture's model, so it can only follow a.avi if the model moves
    // persistent indexes along with its rows when it sorts.
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(model.row(1).caption, QStringLiteral("a.avi"));
    Click(ColumnSize); // a.avi (30 bytes) moves to position 2
    const QModelIndexList selected = selection.selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model.row(selected.first().row()).caption, QStringLiteral("a.avi"));
}

TEST(FileListModel, RemoveKeepsTheOrderOfTheOthers) {
    FileListModel model;
    std::vector<FileRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(Row(QStringLiteral("f%1").arg(i), i, i));
    model.AppendRows(rows);
    // The indexes come out of order and with 2 twice; they count against the original rows, so f1,
    // f2, f6 and f7 go and the rest keep their order.
    model.RemoveRows({6, 1, 2, 7, 2});
    EXPECT_EQ(Names(model), QStringList({"f0", "f3", "f4", "f5"}));
    EXPECT_TRUE(model.IsFileListed(QStringLiteral("/videos/f3")));
    EXPECT_FALSE(model.IsFileListed(QStringLiteral("/videos/F3"))); // exact, case-sensitive
}

TEST(FileListTexts, TotalsAreSixtyFourBit) {
    FileListModel model;
    EXPECT_EQ(TotalsText(model.rowCount(), model.ComputeTotals()),
              QStringLiteral("Files: 0 (Size: 0 MB, Duration: 00:00:00)"));
    // Three files of 2 GiB and 20 minutes each: beyond 32-bit bytes and microseconds.
    const qint64 twoGiB = 2LL * 1073741824;
    const qint64 twentyMinutes = 20LL * 60 * 1000000;
    model.AppendRows({Row(QStringLiteral("a"), twentyMinutes, twoGiB),
                      Row(QStringLiteral("b"), twentyMinutes, twoGiB),
                      Row(QStringLiteral("c"), twentyMinutes, twoGiB)});
    EXPECT_EQ(TotalsText(model.rowCount(), model.ComputeTotals()),
              QStringLiteral("Files: 3 (Size: 6.00 GB, Duration: 01:00:00)"));

    FileListModel exact;
    // 1,073,741,823 + 1 bytes is exactly 1024 MiB, and it is still shown in MB, with a thousands
    // separator.
    exact.AppendRows({Row(QStringLiteral("a"), 0, 1073741823), Row(QStringLiteral("b"), 0, 1)});
    EXPECT_EQ(TotalsText(2, exact.ComputeTotals()),
              QStringLiteral("Files: 2 (Size: 1,024 MB, Duration: 00:00:00)"));
}

TEST(FileListTexts, SelectionSummary) {
    // Sizes are whole MiB (1,048,576 bytes), and a count of 1 takes the singular "file".
    EXPECT_EQ(SelectionText(1, 5 * 1048576), QStringLiteral("Selected: 1 file, 5 MB"));
    EXPECT_EQ(SelectionText(3, 12 * 1048576), QStringLiteral("Selected: 3 files, 12 MB"));
}
} // namespace

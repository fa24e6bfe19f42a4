/*
 * Tests that drive MainWindow's New, Open and Save actions on list documents. The file picker is
 * replaced so that it returns chosen, and FakeMessageBoxes records each message shown, so each
 * test sets chosen before it triggers an action and then checks the list, the file on disk and the
 * messages. The setup makes three clips in a temporary folder, one longer than the others so their
 * sizes differ.
 */
#include "app/MainWindow.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListDocument.h"
#include "platform/FFDecoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class ListDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        AppServices services = TestServices(boxes);
        // Both picker arguments are ignored; the action gets whatever chosen holds at the moment
        // it is triggered.
        services.pickListDocument = [this](QWidget*, bool) { return chosen; };
        window = std::make_unique<MainWindow>(services);
        for (const char* name : {"small.mp4", "large.mkv", "middle.avi"}) {
            // large.mkv runs 1 second against 0.3, which makes it the largest file when sorting by
            // size.
            const double seconds = QByteArray(name) == "large.mkv" ? 1.0 : 0.3;
            ASSERT_TRUE(Fixtures::MakeClip(dir.filePath(QLatin1String(name)), seconds));
        }
    }
    QString P(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    FakeMessageBoxes boxes;
    QString chosen;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ListDocuments, SaveInDisplayOrderThenOpenReplacesTheList) {
    window->FileList().Add({P("small.mp4"), P("large.mkv"), P("middle.avi")});
    ASSERT_EQ(window->Files()->rowCount(), 3);
    // As in the model tests, the first click on a new column sorts ascending and the second turns
    // the order round.
    Q_EMIT Ui(*window).lw_Files->header()->sectionClicked(2); // by size, smallest first
    Q_EMIT Ui(*window).lw_Files->header()->sectionClicked(2); // largest first
    QStringList shown;
    for (const FileRow& row : window->Files()->rows())
        shown << row.path();

    chosen = P("list.fls");
    Ui(*window).Save1->trigger();
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The document holds the rows in the order shown on screen, not the order they were added,
    // each followed by CR LF.
    EXPECT_EQ(saved.readAll(),
              (shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());

    // A document naming a deleted file, an empty line and a file: the list is replaced.
    ASSERT_TRUE(Fixtures::WriteBytes(P("other.fls"), (P("gone.mp4") + QStringLiteral("\r\n\r\n") +
                                                      P("small.mp4") + QStringLiteral("\n"))
                                                         .toUtf8()));
    chosen = P("other.fls");
    Ui(*window).Open1->trigger();
    // The deleted file is skipped and the empty line dropped; the three earlier rows are replaced,
    // not added to.
    ASSERT_EQ(window->Files()->rowCount(), 1);
    EXPECT_EQ(window->Files()->row(0).path(), P("small.mp4"));

    Ui(*window).New1->trigger();
    EXPECT_EQ(window->Files()->rowCount(), 0);
    // None of these steps shows a message, not even the document's deleted file.
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A document's folder lines are searched as dropped folders, but one naming the whole machine
// is named in a message and passed over; the rest of the document is added.
TEST_F(ListDocuments, AFolderLineNamingTheWholeMachineIsSaidAndPassedOver) {
    ASSERT_TRUE(QDir().mkpath(P("videos")));
    ASSERT_TRUE(QFile::copy(P("small.mp4"), P("videos/clip.mp4")));
    // The relative line "videos" resolves against the document's own folder, as the expected row
    // path shows, while "/" is refused.
    ASSERT_TRUE(Fixtures::WriteBytes(P("machine.fls"), "/\r\nvideos\r\n"));
    chosen = P("machine.fls");
    Ui(*window).Open1->trigger();
    ASSERT_EQ(window->Files()->rowCount(), 1);
    EXPECT_EQ(window->Files()->row(0).path(), P("videos/clip.mp4"));
    ASSERT_EQ(boxes.shown.size(), 1);
    // The refusal is given under a heading, in the same line form as the refusals of the adding
    // job.
    EXPECT_EQ(boxes.shown.first().text,
              QStringLiteral("These folders of the list document were not searched:\n\nSkipped "
                             "\"/\": a list document cannot name the file system's root"));
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Warning"));
}

TEST_F(ListDocuments, EmptyListWritesNoFileAndUnreadableDocumentsSaySo) {
    chosen = P("empty.fls");
    Ui(*window).Save1->trigger();
    // Saving an empty list creates no file at all.
    EXPECT_FALSE(QFile::exists(chosen));

    window->FileList().Add({P("small.mp4")});
    // A name that cannot be read as a document (a folder): the system's reason is shown.
    ASSERT_TRUE(QDir().mkpath(P("folder.fls")));
    chosen = P("folder.fls");
    Ui(*window).Open1->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().text.startsWith(QStringLiteral("Cannot open file \"")));
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Error"));
    EXPECT_EQ(window->Files()->rowCount(), 1) << "a document that cannot be read leaves the list";
}
TEST_F(ListDocuments, AFullDiskOrAnUnsaveableNameKeepsTheOldDocumentAndSaysSo) {
    window->FileList().Add({P("small.mp4"), P("large.mkv"), P("middle.avi")});
    ASSERT_EQ(window->Files()->rowCount(), 3);
    chosen = P("list.fls");
    const QByteArray old = "/old/a.mp4\r\n/old/b.mp4\r\n/old/c.mp4\r\n";
    ASSERT_TRUE(Fixtures::WriteBytes(chosen, old));
    // The save runs under a write limit the document cannot fit in; the callback returns 0 only if
    // exactly one "Cannot create file" message was shown, and the result is checked outside.
    const int result = RunWithWriteLimit(8, [&] {
        Ui(*window).Save1->trigger();
        return boxes.shown.size() == 1 &&
                       boxes.shown.first().text.startsWith(QStringLiteral("Cannot create file"))
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    QFile kept(chosen);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old content must survive a failed save, so the target is not cut short before the new
    // content is complete.
    EXPECT_EQ(kept.readAll(), old);

    // A name with a line break would read back as two entries: the save is refused, by name.
    const QString odd = P("two\nlines.mp4");
    // A newline inside a file name would read back as two entries.
    ASSERT_TRUE(QFile::copy(P("small.mp4"), odd));
    window->FileList().Add({odd});
    ASSERT_EQ(window->Files()->rowCount(), 4);
    Ui(*window).Save1->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    // The message shows the newline escaped as "\n", so the name stays on one line.
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("two\\nlines.mp4")));
    kept.seek(0);
    EXPECT_EQ(kept.readAll(), old);
}

// Bytes that are no text are refused by name and leave the list as it is, whatever name a
// line among them happens to spell (here this folder, with its three clips).
TEST_F(ListDocuments, ADocumentThatIsNoTextIsRefusedAndALongOneCutShort) {
    window->FileList().Add({P("small.mp4")});
    ASSERT_EQ(window->Files()->rowCount(), 1);
    QByteArray noise(256 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + i / 251) % 256);
    chosen = P("noise.fls");
    // The middle line spells this folder's path, which holds the three clips, yet the list still
    // keeps its one row.
    ASSERT_TRUE(Fixtures::WriteBytes(chosen, noise + "\n" + dir.path().toUtf8() + "\n" + noise));
    Ui(*window).Open1->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, QLatin1Char('"') + chosen + "\" is not a file list.");
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Error"));
    EXPECT_EQ(window->Files()->rowCount(), 1);

    // Past the limit a document's names are left out, and the user is told.
    boxes.shown.clear();
    QByteArray names = P("middle.avi").toUtf8() + "\n";
    // middle.avi is entry 1, the missing "gone" files are entries 2 to the limit, and large.mkv is
    // entry limit + 1, which is the one left out.
    for (int i = 1; i < MaxListDocumentEntries; ++i)
        names += P("gone").toUtf8() + QByteArray::number(i) + ".mp4\n";
    names += P("large.mkv").toUtf8() + "\n";
    chosen = P("long.fls");
    ASSERT_TRUE(Fixtures::WriteBytes(chosen, names));
    Ui(*window).Open1->trigger();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().text, TooManyEntriesText(chosen));
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Warning"));
    // Only middle.avi is added: the "gone" files do not exist and large.mkv is past the limit.
    ASSERT_EQ(window->Files()->rowCount(), 1);
    EXPECT_EQ(window->Files()->row(0).path(), P("middle.avi"));
}

TEST_F(ListDocuments, DevicesAndPipesAreRefusedAsDocuments) {
    const QString pipe = P("pipe.fls");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends, so
    // neither may be read as a document.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        boxes.shown.clear();
        chosen = path;
        Ui(*window).Open1->trigger();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().text.startsWith(QStringLiteral("Cannot open file \"")));
    }
}
} // namespace

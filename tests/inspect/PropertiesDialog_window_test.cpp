/*
 * Checks the properties dialog against real media files that ffmpeg writes into a fresh temporary
 * folder for each test. A row with fixed texts and a chosen bit rate is built for a path and
 * passed to the dialog with FFFrameDecoder::Create, so the field values come from the row and the
 * stream rows come from the file itself. The helpers find controls by objectName, collect the
 * stream rows in order, and test whether a line edit shows its whole text without scrolling. The
 * tests cover captions and field positions, the stream list, widening for long values up to the
 * screen, and scrolling when there are many streams.
 */
#include "filelist/FileRow.h"
#include "inspect/PropertiesDialog.h"
#include "platform/FFFrameDecoder.h"
#include "support/Fixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// The caption is the last path section, so "/v/c.mp4" gives "c.mp4". Every other sub item is a
// fixed text, and only the bit rate varies between tests.
FileRow Row(const QString& path, const QString& bitRate) {
    FileRow row;
    row.caption = path.section(QLatin1Char('/'), -1);
    row.sub(SubItem::DurationText) = QStringLiteral("00:00:01");
    row.sub(SubItem::Path) = path;
    row.sub(SubItem::SizeBytes) = QStringLiteral("2048");
    row.sub(SubItem::FrameRate) = QStringLiteral("25.00 fps");
    row.sub(SubItem::VideoBitRate) = bitRate;
    row.sub(SubItem::FrameSize) = QStringLiteral("160x120");
    return row;
}

class Properties : public ::testing::Test {
protected:
    // The default "2375 kb" is the text that the first test expects to see as "2375 kb/s". Waiting
    // until the window is exposed lets the layout settle before any geometry is read.
    std::unique_ptr<PropertiesDialog> Open(const QString& path,
                                           const QString& bitRate = QStringLiteral("2375 kb")) {
        auto dialog = std::make_unique<PropertiesDialog>(
            Row(path, bitRate), &FFFrameDecoder::Create, QString(), nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // When the control is missing, EXPECT_NE records a failure that names it, and the pointer is
    // still returned, null included.
    template <typename Control> static Control* Find(QWidget* dialog, const QString& name) {
        auto* control = dialog->findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // The stream rows as "caption text" lines, in order: each field holds its whole text,
    // to be copied; a text wider than its field has it whole in its tooltip too.
    static QStringList StreamRows(QWidget* dialog) {
        QStringList rows;
        // The loop stops at the first index that lacks either the label or the field, so only rows
        // numbered without a gap from 0 are collected.
        for (int i = 0;; ++i) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("lbl_Stream%1").arg(i));
            auto* value = dialog->findChild<QLineEdit*>(QStringLiteral("txt_Stream%1").arg(i));
            if (!label || !value)
                return rows;
            const QString text = value->text();
            // The text must never be shortened with an ellipsis character, because the field has
            // to hold the whole value for copying.
            EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
            // A field may have no tooltip, but when it has one, the tooltip must equal the full
            // text.
            if (!value->toolTip().isEmpty()) {
                EXPECT_EQ(value->toolTip(), text);
            }
            rows << label->text() + QLatin1Char(' ') + text;
        }
    }

    // The whole text is in sight from its first character: nothing scrolled out on the left,
    // and the end in sight without scrolling.
    static bool ShownWhole(QLineEdit* edit) {
        // The cursor is saved and restored, so the check leaves the field as it found it.
        // cursorPositionAt(1) being 0 means the first character sits at the left edge.
        const int from = edit->cursorPosition();
        const int length = static_cast<int>(edit->text().size());
        const auto at = [edit](int x) {
            return edit->cursorPositionAt(QPoint(x, edit->height() / 2));
        };
        const bool startInSight = at(1) == 0;
        // If the end is already in sight, the view does not move, and both edges still read 0 and
        // length. Otherwise the view scrolls and the start leaves the left edge.
        edit->setCursorPosition(length); // scrolls when the end is out of sight
        const bool whole = at(1) == 0 && at(edit->width() - 1) == length;
        edit->setCursorPosition(from);
        // The field must also open with its cursor at the start, not only be able to show
        // everything.
        return from == 0 && startInSight && whole;
    }

    // Each test gets its own folder, which is removed together with the fixture.
    QTemporaryDir dir;
};

// The fields keep their captions; the bit rate is a rate; every stream follows in a row of
// the same kind, the value in line with the others.
TEST_F(Properties, ListsTheStreamsUnderTheFields) {
    const QString subtitles = dir.filePath(QStringLiteral("lines.srt"));
    const QString film = dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(Fixtures::WriteBytes(subtitles, "1\n00:00:00,000 --> 00:00:00,200\nHello\n"));
    // Both audio streams are mapped from the same sine input. Only the first one is set to 48000
    // Hz stereo with a language and a title, so the second one shows the defaults that the
    // expected rows list as mono 44100 Hz.
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=160x120:rate=25:duration=0.2",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=duration=0.2",
                                     "-i",
                                     "file:" + subtitles,
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-map",
                                     "1:a",
                                     "-map",
                                     "2:s",
                                     "-c:v",
                                     "mpeg4",
                                     "-c:a",
                                     "flac",
                                     "-ar:a:0",
                                     "48000",
                                     "-ac:a:0",
                                     "2",
                                     "-c:s",
                                     "srt",
                                     "-metadata:s:a:0",
                                     "language=eng",
                                     "-metadata:s:a:0",
                                     "title=Commentary",
                                     "-metadata:s:a:1",
                                     "language=fre",
                                     "-metadata:s:s:0",
                                     "language=ger",
                                     "file:" + film}));
    auto dialog = Open(film);
    QWidget* d = dialog.get();

    // The fields are spaced 24 pixels apart, from 80 to 224, and the stream rows continue at that
    // spacing from 248.
    const struct {
        const char* label;
        const char* caption;
        const char* value;
        int top;
    } fields[] = {{"Label1", "Type:", "txt_Type", 80},
                  {"Label3", "Size:", "txt_Size", 104},
                  {"Label4", "Duration:", "txt_Duration", 128},
                  {"Label2", "Frame rate:", "txt_FrameRate", 152},
                  {"Label5", "BitRate:", "txt_Bitrate", 176},
                  {"Label6", "Frame size:", "txt_FrameSize", 200},
                  {"Label7", "Source:", "txt_Source", 224}};
    for (const auto& field : fields) {
        EXPECT_EQ(Find<QLabel>(d, QLatin1String(field.label))->text(),
                  QLatin1String(field.caption));
        EXPECT_EQ(Find<QLineEdit>(d, QLatin1String(field.value))->geometry().top(), field.top);
    }
    // The row holds "2375 kb", and the dialog shows it as a rate.
    EXPECT_EQ(Find<QLineEdit>(d, QStringLiteral("txt_Bitrate"))->text(),
              QStringLiteral("2375 kb/s"));
    QLineEdit* source = Find<QLineEdit>(d, QStringLiteral("txt_Source"));
    EXPECT_EQ(source->text(), film);
    // The path fits its field, so no tooltip is set.
    EXPECT_TRUE(source->toolTip().isEmpty());

    EXPECT_EQ(StreamRows(d), QStringList({QStringLiteral("Video: mpeg4, 160x120, 25.00 fps"),
                                          QStringLiteral("Audio: flac, stereo, 48000 Hz, eng, "
                                                         "\"Commentary\""),
                                          QStringLiteral("Audio: flac, mono, 44100 Hz, fre"),
                                          QStringLiteral("Subtitle: subrip, ger")}));
    const QRect type = Find<QLineEdit>(d, QStringLiteral("txt_Type"))->geometry();
    for (int i = 0; i < 4; ++i) {
        auto* label = Find<QLabel>(d, QStringLiteral("lbl_Stream%1").arg(i));
        auto* value = Find<QLineEdit>(d, QStringLiteral("txt_Stream%1").arg(i));
        EXPECT_EQ(label->geometry().left(), Find<QLabel>(d, QStringLiteral("Label1"))->x());
        EXPECT_EQ(value->geometry().left(), type.left()) << i;
        // For example, row 3 sits at 248 + 72 = 320.
        EXPECT_EQ(value->geometry().top(), 248 + 24 * i) << i;
        EXPECT_EQ(value->width(), type.width()) << i;
        EXPECT_TRUE(value->isReadOnly());
        EXPECT_TRUE(ShownWhole(value)) << i;
    }
    // The window grows by the rows, and widens for the commentary's title; the button stays
    // under the rows.
    EXPECT_EQ(d->height(), 314 + 4 * 24);
    EXPECT_GT(d->width(), 375);
    // With four rows the window is 410 pixels high and the button is at 366, which keeps the same
    // 44-pixel gap to the bottom as the base height of 314.
    EXPECT_EQ(Find<QPushButton>(d, QStringLiteral("btn_OK"))->y(), 270 + 4 * 24);
}

// Every value is there whole, to be selected and copied: the window grows with a long name
// or path up to the screen's width; what is still wider scrolls in its field, whole in its
// tooltip. Short values keep the window as it always was.
TEST_F(Properties, LongValuesWidenTheWindowUpToTheScreen) {
    // The cases are a short name that keeps the usual 375-pixel width, a long name that widens the
    // window but still fits, and a 1500-character folder that goes past the screen, where only the
    // source field scrolls.
    const QString name = QStringLiteral("A holiday in the mountains, with the whole family.mp4");
    const struct {
        QString folder;
        bool widens;
        bool beyondScreen;
    } cases[] = {
        {QStringLiteral("/v"), false, false},
        {QStringLiteral("/media/archive/holidays/2019"), true, false},
        {QStringLiteral("/media/") + QString(1500, QLatin1Char('h')), true, true},
    };
    for (const auto& c : cases) {
        // Only the widening cases use the long file name. The short case uses "c.mp4".
        const QString path =
            c.folder + QLatin1Char('/') + (c.widens ? name : QStringLiteral("c.mp4"));
        SCOPED_TRACE(path.toStdString());
        // A bit rate of "-" is passed in to check that it is shown unchanged, without "/s" added
        // (see the check below).
        auto dialog = Open(path, QStringLiteral("-"));
        const int screen = dialog->screen()->availableGeometry().width();
        for (const char* field : {"txt_Name", "txt_Source"}) {
            QLineEdit* value = Find<QLineEdit>(dialog.get(), QLatin1String(field));
            const QString whole = value->objectName() == QLatin1String("txt_Name")
                                      ? path.section(QLatin1Char('/'), -1)
                                      : path;
            EXPECT_EQ(value->text(), whole);
            EXPECT_EQ(value->cursorPosition(), 0);
            const bool inSight = ShownWhole(value);
            // The name field stays whole even in the case beyond the screen. Only the source field
            // is then expected to scroll.
            EXPECT_EQ(inSight, !c.beyondScreen || value->objectName() == QLatin1String("txt_Name"));
            // A tooltip appears exactly when the field cannot show its text whole.
            EXPECT_EQ(value->toolTip(), inSight ? QString() : whole);
        }
        QLineEdit* source = Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Source"));
        EXPECT_EQ(source->x(), Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Type"))->x());
        EXPECT_EQ(source->width(),
                  Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Type"))->width());
        EXPECT_EQ(dialog->width() > 375, c.widens);
        // frameGeometry includes the window frame, so the decorated window must fit the available
        // screen width.
        EXPECT_LE(dialog->frameGeometry().width(), screen);
        // None of these paths exists, so no streams are listed and the window keeps its base
        // height.
        EXPECT_EQ(dialog->height(), 314); // no file there: no streams
        const auto* ok = Find<QPushButton>(dialog.get(), QStringLiteral("btn_OK"));
        // The tolerance of 2 pixels allows for integer halving of odd widths.
        EXPECT_NEAR(ok->geometry().center().x(), dialog->width() / 2, 2);
        EXPECT_EQ(Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Bitrate"))->text(),
                  QStringLiteral("-"));
    }
}

// Many streams scroll instead of making the window taller than the screen.
TEST_F(Properties, ManyStreamsScroll) {
    const QString clip = dir.filePath(QStringLiteral("many.mkv"));
    QStringList maps{"-map", "0:v"};
    // Eleven audio maps plus one video map give 12 streams, numbered 0 to 11.
    for (int i = 0; i < 11; ++i)
        maps << "-map"
             << "1:a";
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.2, maps + QStringList{"-c:v", "mpeg4", "-c:a", "flac"}));
    auto dialog = Open(clip);
    const QStringList rows = StreamRows(dialog.get());
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.last(), QStringLiteral("Audio: flac, mono, 44100 Hz"));
    auto* area = Find<QScrollArea>(dialog.get(), QStringLiteral("sb_Streams"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isAncestorOf(Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Stream11"))));
    // The window grows by only 8 rows, 314 + 192 = 506 pixels, and the remaining rows scroll
    // inside sb_Streams.
    EXPECT_EQ(dialog->height(), 314 + 8 * 24);
    // Every value still ends within the list's view, clear of the scroll bar.
    auto* last = Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Stream11"));
    // The value's right edge must lie within the viewport, so the vertical scroll bar does not
    // cover its end.
    EXPECT_LE(last->geometry().right(), area->viewport()->width());
    EXPECT_TRUE(ShownWhole(last));
}
} // namespace

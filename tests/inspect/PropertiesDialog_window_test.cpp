#include "filelist/FileRow.h"
#include "inspect/PropertiesDialog.h"
#include "platform/FFFrameDecoder.h"
#include "support/Fixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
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
    std::unique_ptr<PropertiesDialog> Open(const QString& path,
                                           const QString& bitRate = QStringLiteral("2375 kb")) {
        auto dialog = std::make_unique<PropertiesDialog>(
            Row(path, bitRate), &FFFrameDecoder::Create, QString(), nullptr);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    template <typename Control>
    static Control* Find(QWidget* dialog, const QString& name) {
        auto* control = dialog->findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // The stream rows as "caption text" lines, in order, each with its whole text: a text
    // too long for its field shows elided at its end, whole in its tooltip.
    static QStringList StreamRows(QWidget* dialog) {
        QStringList rows;
        for (int i = 0;; ++i) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("lbl_Stream%1").arg(i));
            auto* value = dialog->findChild<QLineEdit*>(QStringLiteral("txt_Stream%1").arg(i));
            if (!label || !value)
                return rows;
            QString text = value->text();
            if (!value->toolTip().isEmpty()) {
                EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
                EXPECT_TRUE(value->toolTip().startsWith(text.chopped(1))) << text.toStdString();
                text = value->toolTip();
            }
            rows << label->text() + QLatin1Char(' ') + text;
        }
    }

    // The whole text is in sight from its first character: nothing scrolled out on the left,
    // and the end in sight without scrolling.
    static bool ShownWhole(QLineEdit* edit) {
        const int from = edit->cursorPosition();
        const int length = static_cast<int>(edit->text().size());
        const auto at = [edit](int x) {
            return edit->cursorPositionAt(QPoint(x, edit->height() / 2));
        };
        const bool startInSight = at(1) == 0;
        edit->setCursorPosition(length); // scrolls when the end is out of sight
        const bool whole = at(1) == 0 && at(edit->width() - 1) == length;
        edit->setCursorPosition(from);
        return from == 0 && startInSight && whole;
    }

    QTemporaryDir dir;
};

// The fields keep their captions; the bit rate is a rate; every stream follows in a row of
// the same kind, the value in line with the others.
TEST_F(Properties, ListsTheStreamsUnderTheFields) {
    const QString subtitles = dir.filePath(QStringLiteral("lines.srt"));
    const QString film = dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(Fixtures::WriteBytes(subtitles, "1\n00:00:00,000 --> 00:00:00,200\nHello\n"));
    ASSERT_TRUE(Fixtures::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.2", "-f", "lavfi", "-i",
         "sine=duration=0.2", "-i", "file:" + subtitles, "-map", "0:v", "-map", "1:a", "-map",
         "1:a", "-map", "2:s", "-c:v", "mpeg4", "-c:a", "flac", "-ar:a:0", "48000", "-ac:a:0",
         "2", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:0",
         "title=Commentary", "-metadata:s:a:1", "language=fre", "-metadata:s:s:0",
         "language=ger", "file:" + film}));
    auto dialog = Open(film);
    QWidget* d = dialog.get();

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
    EXPECT_EQ(Find<QLineEdit>(d, QStringLiteral("txt_Bitrate"))->text(),
              QStringLiteral("2375 kb/s"));
    QLineEdit* source = Find<QLineEdit>(d, QStringLiteral("txt_Source"));
    EXPECT_EQ(source->text(), film);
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
        EXPECT_EQ(value->geometry().top(), 248 + 24 * i) << i;
        EXPECT_EQ(value->width(), type.width()) << i;
        EXPECT_TRUE(value->isReadOnly());
        EXPECT_TRUE(ShownWhole(value)) << i;
    }
    // The window grows by the rows; the button stays under them.
    EXPECT_EQ(d->size(), QSize(375, 314 + 4 * 24));
    EXPECT_EQ(Find<QPushButton>(d, QStringLiteral("btn_OK"))->y(), 270 + 4 * 24);
}

// A path too long for its field shows its start and its file name, with the rest in the
// tooltip; one that fits shows whole, from its start.
TEST_F(Properties, ALongPathIsElidedInTheMiddle) {
    const QString folder = QStringLiteral("/media/archive/") + QString(40, QLatin1Char('f')) +
                           QStringLiteral("/holidays/") + QString(40, QLatin1Char('g'));
    const QString path = folder + QStringLiteral("/clip-2019-08-14.mp4");
    auto dialog = Open(path, QStringLiteral("-"));
    QLineEdit* source = Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Source"));
    const QString shown = source->text();
    EXPECT_NE(shown, path);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/media/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("clip-2019-08-14.mp4"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(source->toolTip(), path);
    EXPECT_TRUE(ShownWhole(source)) << shown.toStdString();
    EXPECT_EQ(source->x(), Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Type"))->x());
    // The file is not there: no streams, and the window as it always was.
    EXPECT_TRUE(StreamRows(dialog.get()).isEmpty());
    EXPECT_EQ(dialog->size(), QSize(375, 314));
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Bitrate"))->text(),
              QStringLiteral("-"));
}

// Many streams scroll instead of making the window taller than the screen.
TEST_F(Properties, ManyStreamsScroll) {
    const QString clip = dir.filePath(QStringLiteral("many.mkv"));
    QStringList maps{"-map", "0:v"};
    for (int i = 0; i < 11; ++i)
        maps << "-map" << "1:a";
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.2, maps + QStringList{"-c:v", "mpeg4", "-c:a", "flac"}));
    auto dialog = Open(clip);
    const QStringList rows = StreamRows(dialog.get());
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.last(), QStringLiteral("Audio: flac, mono, 44100 Hz"));
    auto* area = Find<QScrollArea>(dialog.get(), QStringLiteral("sb_Streams"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isAncestorOf(Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Stream11"))));
    EXPECT_EQ(dialog->height(), 314 + 8 * 24);
    // Every value still ends within the list's view, clear of the scroll bar.
    auto* last = Find<QLineEdit>(dialog.get(), QStringLiteral("txt_Stream11"));
    EXPECT_LE(last->geometry().right(), area->viewport()->width());
    EXPECT_TRUE(ShownWhole(last));
}
} // namespace

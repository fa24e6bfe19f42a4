/*
 * Tests the inspect commands (Properties, Preview and Play) on their own, through a Context of
 * fakes. Message boxes are recorded, and opening a URL only records it. Both row callbacks return
 * the fixture's `selected`, so setting or resetting it decides what every command sees. Each test
 * registers with WhenShown a callback for the window's object name that reads the window and
 * closes it. After the command returns, OpenWindow confirms that no such window is left open.
 */
#include "common/FileTypeName.h"
#include "inspect/InspectCommands.h"
#include "inspect/PreviewWindow.h"
#include "platform/FFFrameDecoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/ModalWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Builds a row the way the list would hold it: the caption is the path after its last '/', the
// duration is fixed at 65 seconds, and `bytes` fills both the size text and the byte count.
FileRow Row(const QString& path, qint64 bytes, const QString& rate, const QString& bitRate,
            const QString& size) {
    FileRow row;
    row.caption = path.section(QLatin1Char('/'), -1);
    row.sub(SubItem::DurationText) = QStringLiteral("00:01:05");
    row.sub(SubItem::SizeText) = QString::number(bytes);
    row.sub(SubItem::Path) = path;
    row.sub(SubItem::DurationUs) = QStringLiteral("65000000");
    row.sub(SubItem::SizeBytes) = QString::number(bytes);
    row.sub(SubItem::FrameRate) = rate;
    row.sub(SubItem::VideoBitRate) = bitRate;
    row.sub(SubItem::FrameSize) = size;
    return row;
}

// The commands alone, over a window of their own, given the row that the list's selection
// would give them (none: nothing selected).
class InspectCommands : public ::testing::Test {
protected:
    ::InspectCommands::Context Context() {
        ::InspectCommands::Context context;
        context.messageBoxes = &boxes;
        context.frameDecoderFactory = &FFFrameDecoder::Create;
        // Records the URL and reports success, so Play never reaches a real desktop.
        context.shellOpen = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        // Both callbacks read `selected` when they are called, not when the context is built, so
        // later changes to it reach the commands.
        context.rowForCommand = [this] { return selected; };
        context.selectedRow = [this] { return selected; };
        return context;
    }

    // These members are declared before `commands` because members are initialized in declaration
    // order, and its initializer calls Context(), which stores their addresses and `this`.
    FakeMessageBoxes boxes;
    QList<QUrl> opened;
    std::optional<FileRow> selected;
    QWidget owner;
    ::InspectCommands commands{Context(), &owner};
};

// Which row is the first selected one, in list order, is the main window's to say: its
// tests follow the commands from the menus and the list.
TEST_F(InspectCommands, PropertiesShowTheFirstSelectedRow) {
    // A path that no longer exists, with '#' and a space in its name; "-" stands for unknown rate,
    // bit rate and frame size.
    selected = Row(QStringLiteral("/gone/#1 song.mp3"), 1536, QStringLiteral("-"),
                   QStringLiteral("-"), QStringLiteral("-"));

    QMap<QString, QString> fields;
    bool hasIcon = false;
    WhenShown(QStringLiteral("frm_Properties"), [&fields, &hasIcon](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Properties"));
        for (QLineEdit* edit : shown->findChildren<QLineEdit*>()) {
            EXPECT_TRUE(edit->isReadOnly());
            fields.insert(edit->objectName(), edit->text());
        }
        // The label's pixmap is read before OK is clicked, while the window still exists.
        hasIcon = !shown->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull();
        shown->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
    });
    commands.ShowProperties();
    EXPECT_EQ(OpenWindow(QStringLiteral("frm_Properties")), nullptr); // gone once closed
    EXPECT_EQ(fields.value(QStringLiteral("txt_Name")), QStringLiteral("#1 song.mp3"));
    EXPECT_EQ(fields.value(QStringLiteral("txt_Source")), QStringLiteral("/gone/#1 song.mp3"));
    // Any name ending in .mp3 gives the same type name, so the test does not need the file to
    // exist.
    EXPECT_EQ(fields.value(QStringLiteral("txt_Type")), GetFileTypeName(QStringLiteral("x.mp3")));
    EXPECT_FALSE(fields.value(QStringLiteral("txt_Type")).isEmpty());
    // 1536 bytes is 1.5 KB and is shown as "2 KB".
    EXPECT_EQ(fields.value(QStringLiteral("txt_Size")), QStringLiteral("2 KB"));
    EXPECT_EQ(fields.value(QStringLiteral("txt_Duration")), QStringLiteral("00:01:05"));
    for (const char* field : {"txt_FrameRate", "txt_Bitrate", "txt_FrameSize"})
        EXPECT_EQ(fields.value(QLatin1String(field)), QStringLiteral("-")) << field;
    EXPECT_TRUE(hasIcon); // the file is gone: the icon still follows the extension

    // Play hands the same row to the desktop, as a local file whatever its name holds.
    commands.Play();
    ASSERT_EQ(opened.size(), 1);
    // QUrl::fromLocalFile keeps the '#' as part of the path rather than as a fragment, and the
    // next line checks that the round trip gives the path back.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/gone/#1 song.mp3")));
    EXPECT_EQ(opened[0].toLocalFile(), QStringLiteral("/gone/#1 song.mp3"));

    // Nothing selected: no command opens anything or says anything.
    selected.reset();
    commands.ShowProperties();
    commands.Preview();
    commands.Play();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(InspectCommands, PreviewOpensTheFirstSelectedRow) {
    QTemporaryDir dir;
    const QString clip = dir.path() + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.5));
    // Only the path matters here; the byte count of 1 and the empty fields are not checked.
    selected = Row(clip, 1, QString(), QString(), QString());

    QString caption;
    QString time;
    WhenShown(QStringLiteral("frm_Preview"), [&caption, &time](QWidget* shown) {
        caption = shown->windowTitle();
        auto* preview = qobject_cast<PreviewWindow*>(shown);
        ASSERT_NE(preview, nullptr);
        // The time label is read only after the preview reports that it is no longer busy, waiting
        // at most 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([preview] { return !preview->Busy(); }, 20000));
        time = shown->findChild<QLabel*>(QStringLiteral("lblPTS"))->text();
        shown->close();
    });
    commands.Preview();
    EXPECT_EQ(OpenWindow(QStringLiteral("frm_Preview")), nullptr); // gone once closed
    EXPECT_EQ(caption, clip);
    // The first frame of the generated clip is shown at time zero.
    EXPECT_EQ(time, QStringLiteral("00:00:00.000"));
    // No message box was shown for the clip, which exists and decodes.
    EXPECT_TRUE(boxes.shown.isEmpty());
}
} // namespace

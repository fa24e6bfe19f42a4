#include "app/MainWindow.h"
#include "common/FileTypeName.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "inspect/InspectCommands.h"
#include "inspect/PreviewWindow.h"
#include "platform/FFDecoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"
#include "support/MainWindowControls.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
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

// The open window of that objectName, or none.
QWidget* OpenWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

// Runs check on the modal window of that objectName once it is up, then lets close() end it.
void WhenShown(const QString& name, std::function<void(QWidget*)> check) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, check] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible() || shown->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        check(shown);
    });
    poll->start();
}

class InspectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        AppServices services = TestServices(boxes);
        services.ShellOpen = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        window = std::make_unique<MainWindow>(services);
        Ui(*window).Checkforupdate1->setChecked(false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void Select(const QList<int>& rows) {
        auto* selection = Ui(*window).lw_Files->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(Ui(*window).lw_Files->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    bool OnlyToolbarDisabled() const {
        return !Ui(*window).btn_Remove->isEnabled() && !Ui(*window).btn_Properties->isEnabled() &&
               !Ui(*window).btn_Play->isEnabled();
    }

    FakeMessageBoxes boxes;
    QList<QUrl> opened;
    std::unique_ptr<MainWindow> window;
};

TEST_F(InspectCommands, PropertiesShowTheFirstSelectedRow) {
    window->Files()->AppendRows(
        {Row(QStringLiteral("/videos/a.mp4"), 10, QStringLiteral("25.00 fps"),
             QStringLiteral("1500 kb"), QStringLiteral("1920x1080")),
         Row(QStringLiteral("/gone/#1 song.mp3"), 1536, QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("-")),
         Row(QStringLiteral("/videos/c.mkv"), 1073741824, QStringLiteral("29.97 fps"),
             QStringLiteral("800 kb"), QStringLiteral("640x480"))});
    Select({2, 1});

    QMap<QString, QString> fields;
    bool hasIcon = false;
    WhenShown(QStringLiteral("frm_Properties"), [&fields, &hasIcon](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Properties"));
        for (QLineEdit* edit : shown->findChildren<QLineEdit*>()) {
            EXPECT_TRUE(edit->isReadOnly());
            fields.insert(edit->objectName(), edit->text());
        }
        hasIcon = !shown->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull();
        shown->findChild<QPushButton*>(QStringLiteral("btn_OK"))->click();
    });
    Ui(*window).Properties1->trigger();
    EXPECT_EQ(OpenWindow(QStringLiteral("frm_Properties")), nullptr); // gone once closed
    EXPECT_EQ(fields.value(QStringLiteral("txt_Name")), QStringLiteral("#1 song.mp3"));
    EXPECT_EQ(fields.value(QStringLiteral("txt_Source")), QStringLiteral("/gone/#1 song.mp3"));
    EXPECT_EQ(fields.value(QStringLiteral("txt_Type")), GetFileTypeName(QStringLiteral("x.mp3")));
    EXPECT_FALSE(fields.value(QStringLiteral("txt_Type")).isEmpty());
    EXPECT_EQ(fields.value(QStringLiteral("txt_Size")), QStringLiteral("2 KB"));
    EXPECT_EQ(fields.value(QStringLiteral("txt_Duration")), QStringLiteral("00:01:05"));
    for (const char* field : {"txt_FrameRate", "txt_Bitrate", "txt_FrameSize"})
        EXPECT_EQ(fields.value(QLatin1String(field)), QStringLiteral("-")) << field;
    EXPECT_TRUE(hasIcon); // the file is gone: the icon still follows the extension

    // Play hands the same row to the desktop, as a local file whatever its name holds.
    Ui(*window).Play1->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/gone/#1 song.mp3")));
    EXPECT_EQ(opened[0].toLocalFile(), QStringLiteral("/gone/#1 song.mp3"));
    Select({0});
    QTest::keyClick(Ui(*window).lw_Files, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QStringLiteral("/videos/a.mp4")));

    // Nothing selected: Play does nothing; Preview and Properties only disable the toolbar.
    Ui(*window).lw_Files->selectionModel()->clearSelection();
    Ui(*window).btn_Remove->setEnabled(true);
    Ui(*window).btn_Properties->setEnabled(true);
    Ui(*window).btn_Play->setEnabled(true);
    auto* commands = window->findChild<::InspectCommands*>();
    ASSERT_NE(commands, nullptr);
    commands->ShowProperties();
    EXPECT_TRUE(OnlyToolbarDisabled());
    Ui(*window).btn_Play->setEnabled(true);
    commands->Preview();
    EXPECT_TRUE(OnlyToolbarDisabled());
    commands->Play();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(InspectCommands, PreviewOpensTheFirstSelectedRow) {
    QTemporaryDir dir;
    const QString clip = dir.path() + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(Fixtures::MakeClip(clip, 0.5));
    window->Files()->AppendRows(
        {Row(QStringLiteral("/videos/other.mp4"), 1, QString(), QString(), QString()),
         Row(clip, 1, QString(), QString(), QString())});
    Select({1});

    QString caption;
    QString time;
    WhenShown(QStringLiteral("frm_Preview"), [&caption, &time](QWidget* shown) {
        caption = shown->windowTitle();
        auto* preview = qobject_cast<PreviewWindow*>(shown);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([preview] { return !preview->Busy(); }, 20000));
        time = shown->findChild<QLabel*>(QStringLiteral("lblPTS"))->text();
        shown->close();
    });
    QTest::keyClick(Ui(*window).lw_Files, Qt::Key_F3);
    EXPECT_EQ(OpenWindow(QStringLiteral("frm_Preview")), nullptr); // gone once closed
    EXPECT_EQ(caption, clip);
    EXPECT_EQ(time, QStringLiteral("00:00:00.000"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}
} // namespace

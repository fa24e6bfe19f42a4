#include "inspect/PreviewMath.h"
#include "inspect/PreviewWindow.h"
#include "platform/FFFrameDecoder.h"
#include "support/FakeMessageBoxes.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
class Preview : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // Two seconds at 25 frames per second, a key frame every 10 frames.
        clip = dir->path() + QStringLiteral("/clip.mp4");
        ASSERT_TRUE(Fixtures::MakeClip(
            clip, 2.0, {"-c:v", "libx264", "-g", "10", "-keyint_min", "10", "-sc_threshold", "0"}));
    }
    static void TearDownTestSuite() { delete dir; }

    std::unique_ptr<PreviewWindow> Open(const QString& path) {
        PreviewWindow::Context context;
        context.messageBoxes = &boxes;
        context.decoderFactory = &FFFrameDecoder::Create;
        auto window = std::make_unique<PreviewWindow>(context, nullptr);
        window->setWindowTitle(path);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(Idle(window.get()));
        return window;
    }

    static bool Idle(PreviewWindow* window) {
        return QTest::qWaitFor([window] { return !window->Busy(); }, 20000);
    }

    // A control of the window by its objectName.
    template <typename Control>
    static Control* Find(PreviewWindow* window, const char* name) {
        auto* control = window->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static QSlider* Slider(PreviewWindow* window) { return Find<QSlider>(window, "TrackBar1"); }
    static QToolButton* Button(PreviewWindow* window, const char* name) {
        return Find<QToolButton>(window, name);
    }
    static PreviewImage* Picture(PreviewWindow* window) {
        return Find<PreviewImage>(window, "Image1");
    }
    static QAction* SaveImageAs(PreviewWindow* window) {
        return Find<QAction>(window, "SaveImageAs1");
    }

    static QString Time(PreviewWindow* window) {
        return Find<QLabel>(window, "lblPTS")->text();
    }

    static bool StepsEnabled(PreviewWindow* window) {
        return Button(window, "btn_First")->isEnabled() &&
               Button(window, "btn_Previous")->isEnabled() &&
               Button(window, "btn_Next")->isEnabled() && Button(window, "btn_Last")->isEnabled();
    }

    // Answers the save dialog with a name in the temporary folder and the filter of that
    // index (0: PNG); returns the name that the dialog proposed.
    static QString SaveAs(PreviewWindow* window, const QString& name, int filter = 0) {
        QString proposed;
        QTimer::singleShot(0, window, [window, name, filter, &proposed] {
            auto* dialog = Find<QFileDialog>(window, "SavePictureDialog1");
            proposed = dialog->selectedFiles().value(0);
            dialog->selectNameFilter(dialog->nameFilters().value(filter));
            // The dialog leaves a name being typed alone; the test types a new one.
            if (QWidget* typing = dialog->focusWidget())
                typing->clearFocus();
            dialog->selectFile(dir->path() + QLatin1Char('/') + name);
            static_cast<QDialog*>(dialog)->accept();
        });
        SaveImageAs(window)->trigger();
        return proposed;
    }

    static QTemporaryDir* dir;
    static QString clip;
    FakeMessageBoxes boxes;
};

QTemporaryDir* Preview::dir = nullptr;
QString Preview::clip;

TEST_F(Preview, OpensStepsAndFollowsTheSlider) {
    auto window = Open(clip);
    PreviewWindow* w = window.get();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.000"));
    EXPECT_TRUE(StepsEnabled(w));
    EXPECT_TRUE(SaveImageAs(w)->isEnabled());
    EXPECT_TRUE(Slider(w)->isEnabled());
    EXPECT_EQ(w->FrameCount(), 50);
    EXPECT_EQ(Slider(w)->maximum(), 50);
    EXPECT_EQ(Slider(w)->pageStep(), 5);
    EXPECT_EQ(w->Frame().size(), QSize(160, 120));
    EXPECT_EQ(w->focusWidget(), Slider(w)); // the keys work without a click first

    // Buttons and shortcuts: the slider follows the frame.
    Button(w, "btn_Next")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.040"));
    EXPECT_EQ(Slider(w)->value(), 1);
    QTest::keyClick(Slider(w), Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.400"));
    EXPECT_EQ(Slider(w)->value(), 10);
    Button(w, "btn_Previous")->click(); // across the key frame
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.360"));
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(Slider(w)->value(), 0);
    EXPECT_EQ(w->LastSliderPosition(), 0); // following the frames does not count as a slider move

    // One position past the last slider move steps one frame from the frame on display;
    // any other move seeks to the time the position stands for.
    Button(w, "btn_Next")->click();
    Button(w, "btn_Next")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.080"));
    Slider(w)->setValue(1);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.120"));
    EXPECT_EQ(Slider(w)->value(), 1); // the slider's own move is not undone
    EXPECT_EQ(w->LastSliderPosition(), 1);
    Slider(w)->setValue(25);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.000"));
    EXPECT_EQ(w->LastSliderPosition(), 25);

    // A fast drag: only where it ends counts. Held keys: every press is one step.
    for (int position : {40, 5, 47, 30})
        Slider(w)->setValue(position);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.200"));
    for (int i = 0; i < 7; ++i)
        Button(w, "btn_Next")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.480"));
    for (int i = 0; i < 5; ++i)
        Button(w, "btn_Previous")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.280"));
    EXPECT_EQ(Slider(w)->value(), 32);

    // A drag shows the key frame before each position at once; the exact frame follows once
    // the drag rests and when it ends, and stepping goes on from there.
    QStringList shown;
    const QMetaObject::Connection recording =
        QObject::connect(w, &PreviewWindow::FrameShown, [&shown, w] { shown << Time(w); });
    Slider(w)->setSliderDown(true);
    Slider(w)->setValue(47);
    ASSERT_TRUE(
        QTest::qWaitFor([&shown] { return shown.contains(QStringLiteral("00:00:01.880")); }));
    EXPECT_EQ(shown.first(), QStringLiteral("00:00:01.600")) << shown.join(' ').toStdString();
    EXPECT_EQ(Slider(w)->value(), 47);
    shown.clear();
    Slider(w)->setValue(13);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first(), QStringLiteral("00:00:00.400"));
    Slider(w)->setSliderDown(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&shown] { return shown.contains(QStringLiteral("00:00:00.520")); }));
    ASSERT_TRUE(Idle(w));
    Button(w, "btn_Next")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.560"));
    EXPECT_EQ(Slider(w)->value(), 14);
    QObject::disconnect(recording);
    Slider(w)->setValue(32);
    ASSERT_TRUE(Idle(w));

    // The slider at its very end shows the last frame.
    Slider(w)->setValue(50);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.960"));
    Slider(w)->setValue(32);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:01.280"));

    // Resizing rescales the frame and keeps the slider where it was.
    w->resize(420, 300);
    ASSERT_TRUE(
        QTest::qWaitFor([w] { return Picture(w)->Picture().size() == Picture(w)->size(); }));
    EXPECT_EQ(Slider(w)->value(), 32);
    EXPECT_EQ(Slider(w)->maximum(), 50);
    const QImage& picture = Picture(w)->Picture();
    const PixelRect fitted = FitRect({0, 0, 160, 120}, {0, 0, picture.width(), picture.height()});
    EXPECT_NE(picture.pixel(fitted.left + fitted.width() / 2, fitted.top + fitted.height() / 2),
              QColor(Qt::black).rgb());
    ASSERT_GT(fitted.left, 0); // the window is wider than the frame's shape
    EXPECT_EQ(picture.pixel(fitted.left / 2, picture.height() / 2), QColor(Qt::black).rgb());
}

TEST_F(Preview, ActualSizeAndSavedPictures) {
    auto window = Open(clip);
    PreviewWindow* w = window.get();
    Slider(w)->setValue(25);
    ASSERT_TRUE(Idle(w));

    QString caption;
    QSize size;
    QTimer::singleShot(0, w, [&caption, &size] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        caption = shown->windowTitle();
        size = shown->size();
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QTest::mouseClick(Picture(w), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("160x120 @ 00:00:01.000"));
    EXPECT_EQ(size, QSize(160, 120));

    // The suffix of a picture type, in any case, decides what is written; any other name
    // gets the chosen type and its suffix as well.
    const struct {
        const char* name;
        int filter;
        const char* written;
        const char* header;
        const char* format;
    } saved[] = {{"frame.BMP", 0, "frame.BMP", "BM", "bmp"},
                 {"frame.jpeg", 0, "frame.jpeg", "\xFF\xD8\xFF", "jpeg"},
                 {"frame.Png", 2, "frame.Png", "\x89PNG", "png"},
                 {"frame2.xyz", 0, "frame2.xyz.png", "\x89PNG", "png"},
                 {"frame3.tif", 1, "frame3.tif.jpg", "\xFF\xD8\xFF", "jpeg"},
                 {"frame", 0, "frame.png", "\x89PNG", "png"},
                 {"frame", 2, "frame.bmp", "BM", "bmp"}};
    for (const auto& file : saved) {
        const QString name = QString::fromLatin1(file.name);
        // The dialog proposes the file's own name.
        EXPECT_TRUE(SaveAs(w, name, file.filter).contains(QStringLiteral("/clip"))) << file.name;
        const QString path = dir->path() + QLatin1Char('/') + QLatin1String(file.written);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.name;
        EXPECT_TRUE(written.read(4).startsWith(file.header)) << file.name;
        QImageReader reader(path, file.format);
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(160, 120)) << file.name;
    }
    // Nothing was written under a name that says another type.
    for (const char* name : {"frame2.xyz", "frame3.tif"})
        EXPECT_FALSE(QFile::exists(dir->path() + QLatin1Char('/') + QLatin1String(name))) << name;
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(boxes.asked.isEmpty());
}

// The dialog asks about the name as typed; when a suffix is added to it, the file of the
// longer name is replaced only after a Yes.
TEST_F(Preview, AnAddedSuffixNeverReplacesAFileUnasked) {
    auto window = Open(clip);
    PreviewWindow* w = window.get();
    const QString taken = dir->path() + QStringLiteral("/taken.tif.png");
    ASSERT_TRUE(Fixtures::WriteBytes(taken, "keep"));
    const QString question = QStringLiteral("File \"") + taken +
                             QStringLiteral("\" already exists!\r\rOverwrite existing file?");

    boxes.answers = {false};
    SaveAs(w, QStringLiteral("taken.tif"));
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].text, question);
    EXPECT_EQ(boxes.asked[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(boxes.asked[0].icon, MessageBoxes::Icon::Warning);
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    kept.close();
    EXPECT_FALSE(QFile::exists(dir->path() + QStringLiteral("/taken.tif")));

    boxes.answers = {true};
    SaveAs(w, QStringLiteral("taken.tif"));
    EXPECT_EQ(boxes.asked.size(), 2);
    EXPECT_EQ(QImage(taken, "png").size(), QSize(160, 120));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A clip whose stream asks to be shown turned (as phones record portrait clips) is shown,
// measured and saved turned, as ffmpeg turns it: the red top-left corner of the coded picture
// ends at the bottom left.
TEST_F(Preview, RotatedClipShowsAndSavesUpright) {
    const QString coded = dir->path() + QStringLiteral("/coded.mp4");
    const QString portrait = dir->path() + QStringLiteral("/portrait.mp4");
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "color=blue:s=160x120:d=0.4", "-vf",
                                     "drawbox=x=0:y=0:w=40:h=30:color=red:t=fill", "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", coded}));
    ASSERT_TRUE(
        Fixtures::RunFfmpeg({"-i", coded, "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait}));
    auto window = Open(portrait);
    PreviewWindow* w = window.get();

    QString caption;
    QTimer::singleShot(0, w, [&caption] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        caption = shown->windowTitle();
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QTest::mouseClick(Picture(w), Qt::LeftButton);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("120x160 @ "))) << caption.toStdString();

    SaveAs(w, QStringLiteral("portrait.bmp"));
    const QImage saved(dir->path() + QStringLiteral("/portrait.bmp"), "bmp");
    ASSERT_EQ(saved.size(), QSize(120, 160));
    const auto isRed = [&saved](int x, int y) {
        const QColor c = saved.pixelColor(x, y);
        return c.red() > 200 && c.blue() < 60;
    };
    EXPECT_TRUE(isRed(5, 154));
    EXPECT_FALSE(isRed(5, 5));
    EXPECT_FALSE(isRed(114, 5));
    EXPECT_FALSE(isRed(114, 154));
}

TEST_F(Preview, AudioOnlyStillPictureAndMissingFile) {
    const QString song = dir->path() + QStringLiteral("/song.mp3");
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "file:" + song}));
    auto window = Open(song);
    PreviewWindow* w = window.get();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(StepsEnabled(w));
    EXPECT_FALSE(Slider(w)->isEnabled());
    Button(w, "btn_Next")->click();
    Button(w, "btn_Last")->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.000"));
    EXPECT_TRUE(w->Frame().isNull());
    QTest::mouseClick(Picture(w), Qt::LeftButton); // no frame: no actual-size window
    window.reset();

    const QString picture = dir->path() + QStringLiteral("/still.jpg");
    ASSERT_TRUE(Fixtures::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:duration=1",
                                     "-frames:v", "1", "file:" + picture}));
    window = Open(picture);
    w = window.get();
    EXPECT_EQ(w->Frame().size(), QSize(64, 48));
    EXPECT_FALSE(Slider(w)->isEnabled());
    EXPECT_EQ(Time(w), QStringLiteral("00:00:00.000"));
    window.reset();

    window = Open(dir->path() + QStringLiteral("/deleted.mp4"));
    w = window.get();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MessageBoxes::Icon::Error);
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_FALSE(Button(w, "btn_Next")->isEnabled());
    EXPECT_FALSE(Slider(w)->isEnabled());
    EXPECT_FALSE(SaveImageAs(w)->isEnabled());
}
} // namespace

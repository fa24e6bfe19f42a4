/*
 * Drives a SettingsPanel on its own, set up as at a first start, and checks what its boxes offer,
 * how they react to picks and what option text BuildJobOptions makes of them. Pick acts as a user:
 * it sets the position and emits activated. A plain setCurrentIndex acts as the program, and
 * several tests compare the two. WithModal handles the modal dialogs, and FakeMessageBoxes records
 * each message box the panel shows so that tests can read its caption and text.
 */
#include "profiles/Catalogue.h"
#include "profiles/CustomFrameSizeDialog.h"
#include "profiles/EffectsDialog.h"
#include "profiles/Loudness.h"
#include "profiles/OptionBuilder.h"
#include "settings/IniFile.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsStore.h"
#include "support/FakeMessageBoxes.h"
#include "support/SettingsPanelControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Gives the item texts in list order, so a comparison with the catalogue checks the order as well
// as the entries.
QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// A pick by the user: the position changes and the box reports the activation.
void Pick(QComboBox* box, const QString& entry) {
    const int position = box->findText(entry);
    // A failure here ends only Pick, as ASSERT does in a void helper, and the test goes on; the
    // later checks then report what follows from it.
    ASSERT_GE(position, 0) << qPrintable(entry);
    box->setCurrentIndex(position);
    // setCurrentIndex alone does not emit activated, and the panel's handlers answer only a user's
    // pick, so the signal is emitted by hand.
    Q_EMIT box->activated(position);
}

// The settings pages alone, set as a first start sets them: from a settings file without keys.
class SettingsPages : public ::testing::Test {
protected:
    // An IniFile without keys yields every stored default, so each test starts from the values of
    // a first start.
    void SetUp() override { panel.Apply(ReadStoredSettings(IniFile())); }

    // Runs `act` once the modal dialog named `name` opened by `open` is up; the dialog must
    // close itself.
    template <typename Dialog>
    void WithModal(const char* name, const std::function<void()>& open,
                   const std::function<void(Dialog*)>& act) {
        bool acted = false;
        QPointer<Dialog> instance;
        // The timer is queued before open() so that it fires inside the dialog's modal loop, while
        // activeModalWidget is that dialog. A null there ends only the lambda and leaves acted
        // false.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QLatin1String(name));
            instance = dialog;
            act(dialog);
            acted = true;
        });
        // open() returns after the dialog has closed; acted then tells whether the timer ran at
        // all.
        open();
        EXPECT_TRUE(acted);
        // A QPointer turns null when its object is destroyed, so this checks that the dialog is
        // deleted once it closes.
        EXPECT_TRUE(instance.isNull()); // destroyed after use
    }

    // Declared before panel, so it is built first and destroyed last; the panel keeps its address
    // for its whole life.
    FakeMessageBoxes boxes;
    SettingsPanel panel{{&boxes, {}, {}}, nullptr};
};
} // namespace

TEST_F(SettingsPages, BoxesOfferTheCatalogue) {
    EXPECT_EQ(Entries(Ui(panel).cb_VideoFormat), Catalogue::VideoFormats());
    EXPECT_EQ(Entries(Ui(panel).cb_VideoFrameSize), Catalogue::VideoFrameSizes());
    EXPECT_EQ(Entries(Ui(panel).cb_VideoBitrate), Catalogue::VideoBitrates());
    EXPECT_EQ(Entries(Ui(panel).cb_AudioBitrate), Catalogue::AudioBitrates());
    EXPECT_EQ(Entries(Ui(panel).cb_Threads), Catalogue::Threads());
    EXPECT_EQ(Ui(panel).cb_CPUUsage->currentText(), "Normal");
    EXPECT_EQ(Ui(panel).cb_Format->currentText(), "AVI (*.avi)");
    EXPECT_TRUE(Ui(panel).chk_OriginalSettings->isChecked());
    EXPECT_FALSE(Ui(panel).cb_VideoFormat->isEditable());
    EXPECT_TRUE(Ui(panel).Label3->font().bold());
    EXPECT_TRUE(Ui(panel).Label4->font().bold());
    EXPECT_EQ(Ui(panel).btn_Custom->toolTip(), "Set custom frame size");

    // Fresh settings: 128 kbit/s sound; each file's text is fitted to it.
    EXPECT_EQ(Ui(panel).cb_AudioBitrate->currentText(), "128");
    const ConversionSnapshot fresh = panel.Conversion();
    // Without source facts the video gets a fixed quality, -q:v 3, because no source rate is known
    // to keep.
    EXPECT_EQ(BuildJobOptions(fresh, false), "-b:a 128k -q:v 3 -c:a libmp3lame -c:v mpeg4 -sn ");
    SourceFacts source;
    source.known = source.hasVideo = source.hasAudio = true;
    source.videoBitRate = 3000000;
    source.audioChannels = 6;
    source.audioSampleRate = 48000;
    // A known source swaps that quality for its own rate, 3,000,000 bit/s written as 3000k, and
    // its six channels bring -ac 2.
    EXPECT_EQ(BuildJobOptions(fresh, false, source),
              "-b:a 128k -b:v 3000k -ac 2 -c:a libmp3lame -c:v mpeg4 -sn ");
    // With true the options describe an audio extraction: all video options give way to -vn.
    EXPECT_EQ(BuildJobOptions(fresh, true), "-b:a 128k -c:a libmp3lame -vn");
    EXPECT_EQ(BuildJobOptions(fresh, true, source), "-b:a 128k -ac 2 -c:a libmp3lame -vn");
}

TEST_F(SettingsPages, ContainerPickRefillsAndForgetsTheEncoders) {
    Pick(Ui(panel).cb_VideoFormat, "MKV");
    Pick(Ui(panel).cb_VideoEncoder, "H.265");
    // The test leaves MKV with H.265 for WebM, whose lists hold one entry each, and each of those
    // entries is selected.
    Pick(Ui(panel).cb_VideoFormat, "WebM");
    EXPECT_EQ(Entries(Ui(panel).cb_VideoEncoder), QStringList{"VP8"});
    EXPECT_EQ(Entries(Ui(panel).cb_AudioEncoder), QStringList{"OGG"});
    EXPECT_EQ(Ui(panel).cb_VideoEncoder->currentIndex(), 0);
    EXPECT_EQ(Ui(panel).cb_AudioEncoder->currentIndex(), 0);
    // Back on MKV the first encoder, MPEG4, is selected; the earlier H.265 pick is not remembered.
    Pick(Ui(panel).cb_VideoFormat, "MKV");
    EXPECT_EQ(Ui(panel).cb_VideoEncoder->currentText(), "MPEG4");

    // The extraction format and the container are independent of each other.
    Pick(Ui(panel).cb_AudioFormat, "FLAC");
    Pick(Ui(panel).cb_VideoFormat, "AVI");
    EXPECT_EQ(Ui(panel).cb_AudioFormat->currentText(), "FLAC");
    EXPECT_EQ(Ui(panel).cb_VideoFormat->currentText(), "AVI");

    // A position set by the program runs no handler: the lists stay as they are.
    Ui(panel).cb_VideoFormat->setCurrentIndex(Catalogue::VideoFormats().indexOf("WMV"));
    // Only the container box changed. The encoder lists are still those of catalogue position 0,
    // left by the AVI pick above.
    EXPECT_EQ(Entries(Ui(panel).cb_VideoEncoder), Catalogue::EncoderLists(0).video);
}

// A copied stream keeps the source's sound: the page says that the sound boxes then serve
// converted videos only (they stay open for those), whether the user picks the entry or the
// settings set it, and a copy needs none of them.
TEST_F(SettingsPages, CopySaysTheSoundBoxesServeVideosOnly) {
    const SettingsPanelControls ui = Ui(panel);
    const QList<QComboBox*> sound{ui.cb_AudioChannel, ui.cb_AudioSampleRate, ui.cb_AudioBitrate};
    const auto* note = panel.findChild<QLabel*>(QStringLiteral("lbl_CopyNote"));
    ASSERT_NE(note, nullptr);
    // Besides the note's state, noted checks that all three sound boxes stay enabled, whatever the
    // note shows.
    auto noted = [&sound, note] {
        for (const QComboBox* box : sound)
            EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        return !note->isHidden();
    };
    Pick(ui.cb_AudioFormat, "Original (copy)");
    EXPECT_TRUE(noted());
    Pick(ui.cb_AudioFormat, "OGG");
    EXPECT_FALSE(noted());
    // Unlike the encoder lists, the note follows a position set by the program.
    ui.cb_AudioFormat->setCurrentIndex(Catalogue::CopyAudioFormat);
    EXPECT_TRUE(noted());

    // Even with no bit rate chosen, a copy is complete: its options carry no -b:a at all.
    ui.cb_AudioBitrate->setCurrentIndex(-1); // as from a damaged settings file
    EXPECT_TRUE(panel.MissingSettingText(true).isEmpty());
    EXPECT_EQ(BuildJobOptions(panel.Conversion(), true), "-map 0:a:0 -c:a copy -vn -sn");
    ui.cb_AudioFormat->setCurrentIndex(0);
    // Position 0 is not the copy entry, so the same empty bit rate box now counts as missing.
    EXPECT_FALSE(panel.MissingSettingText(true).isEmpty());

    // Stored settings are put in place quietly; the boxes follow them all the same.
    StoredSettings stored;
    // Snapshot fills stored from the panel as it stands, so each Apply below changes only the
    // audio format position.
    panel.Snapshot(stored);
    stored.positions.audioFormat = Catalogue::CopyAudioFormat;
    panel.Apply(stored);
    EXPECT_TRUE(noted());
    stored.positions.audioFormat = 1;
    panel.Apply(stored);
    EXPECT_FALSE(noted());
}

// Copied audio cannot be made louder or quieter: such an extraction is refused before it
// starts, naming both settings, with the loudness box shown; conversions are not concerned.
TEST_F(SettingsPages, LoudnessAndACopiedExtractionDoNotGoTogether) {
    const SettingsPanelControls ui = Ui(panel);
    EXPECT_EQ(Entries(ui.cb_Loudness), Loudness::Choices());
    EXPECT_EQ(ui.cb_Loudness->currentIndex(), 0);
    ui.cb_AudioFormat->setCurrentIndex(Catalogue::CopyAudioFormat);
    ui.cb_Loudness->setCurrentIndex(1);
    // Page 0 is shown first, so the switch to TabSheet2 checked below is the panel's own doing.
    ui.PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(panel.NeededSettingsChosen(true, &panel)); // what Extract audio asks first
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().caption, QStringLiteral("Warning"));
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("\"Original (copy)\"")));
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("\"Loudness\"")));
    EXPECT_EQ(ui.PageControl1->currentWidget(), ui.TabSheet2);
    // A conversion ignores the loudness setting together with a copied format, so nothing is
    // missing for it.
    EXPECT_TRUE(panel.MissingSettingText(false).isEmpty());
    ui.cb_Loudness->setCurrentIndex(0);
    // With loudness back at position 0 the conflict is gone for the extraction as well.
    EXPECT_TRUE(panel.MissingSettingText(true).isEmpty());
}

TEST_F(SettingsPages, EncoderPositionTheListLacks) {
    Ui(panel).cb_VideoEncoder->setCurrentIndex(7); // as from a damaged settings file
    // QComboBox answers an index past the end of its list with no selection, -1.
    EXPECT_EQ(Ui(panel).cb_VideoEncoder->currentIndex(), -1);
    const ConversionSnapshot snapshot = panel.Conversion();
    EXPECT_EQ(snapshot.videoEncoder.position, -1);
    EXPECT_TRUE(snapshot.videoEncoder.text.isEmpty());
    // With no encoder chosen, both -c:v and the -q:v quality drop out, while the sound options are
    // made as before.
    EXPECT_EQ(BuildJobOptions(snapshot, false), "-b:a 128k -c:a libmp3lame -sn ");
}

TEST_F(SettingsPages, ApplyWithAndWithoutOriginalParameters) {
    Pick(Ui(panel).cb_Type, "HD Video");
    Pick(Ui(panel).cb_Format, "HD AVI (*.avi)");
    Pick(Ui(panel).cb_VideoFrameRate, "15");
    Pick(Ui(panel).cb_VideoAspect, "4:3");
    // With Original parameters checked, Apply sets the profile's container, encoders and audio bit
    // rate and puts the six boxes below back to position 0.
    QTest::mouseClick(Ui(panel).btn_Apply, Qt::LeftButton);
    EXPECT_EQ(Ui(panel).cb_VideoFormat->currentText(), "AVI");
    EXPECT_EQ(Ui(panel).cb_VideoEncoder->currentText(), "H.264");
    EXPECT_EQ(Ui(panel).cb_AudioEncoder->currentText(), "AC3");
    EXPECT_EQ(Ui(panel).cb_AudioBitrate->currentText(), "192");
    for (QComboBox* reset :
         {Ui(panel).cb_VideoFrameSize, Ui(panel).cb_VideoBitrate, Ui(panel).cb_AudioSampleRate,
          Ui(panel).cb_AudioChannel, Ui(panel).cb_VideoFrameRate, Ui(panel).cb_VideoAspect})
        EXPECT_EQ(reset->currentIndex(), 0) << qPrintable(reset->objectName());

    // Unchecked, Apply also sets the profile's frame size, video bit rate, sample rate and
    // channels, and the frame rate and aspect picked just before it are still there afterwards.
    Ui(panel).chk_OriginalSettings->setChecked(false);
    Pick(Ui(panel).cb_VideoFrameRate, "15");
    Pick(Ui(panel).cb_VideoAspect, "4:3");
    QTest::mouseClick(Ui(panel).btn_Apply, Qt::LeftButton);
    EXPECT_EQ(Ui(panel).cb_VideoFrameSize->currentText(), "1920x1080");
    EXPECT_EQ(Ui(panel).cb_VideoBitrate->currentText(), "10000");
    EXPECT_EQ(Ui(panel).cb_AudioSampleRate->currentText(), "48000");
    EXPECT_EQ(Ui(panel).cb_AudioChannel->currentText(), "Stereo");
    EXPECT_EQ(Ui(panel).cb_VideoFrameRate->currentText(), "15");
    EXPECT_EQ(Ui(panel).cb_VideoAspect->currentText(), "4:3");

    // A left-open cell selects the one entry its list holds.
    Pick(Ui(panel).cb_Format, "HD WMV (*.wmv)");
    // This profile leaves both encoder cells open, and the WMV container's lists hold one entry
    // each, so those two entries are selected.
    QTest::mouseClick(Ui(panel).btn_Apply, Qt::LeftButton);
    EXPECT_EQ(Ui(panel).cb_VideoEncoder->currentText(), "WMV");
    EXPECT_EQ(Ui(panel).cb_AudioEncoder->currentText(), "WMA");
}

TEST_F(SettingsPages, TypeChangeRefillsFormatsAndAppliesNothing) {
    Pick(Ui(panel).cb_VideoFormat, "MOV");
    Pick(Ui(panel).cb_VideoFrameSize, "640x480");
    // The type pick refills the format list and selects its first entry, leaving MOV and 640x480
    // as they were.
    Pick(Ui(panel).cb_Type, "Apple TV");
    EXPECT_EQ(Entries(Ui(panel).cb_Format),
              QStringList({"Apple TV 2 DD (*.m4v)", "Apple TV 3/4 DD (*.m4v)",
                           "Apple TV MPEG4 (*.mp4)", "Apple TV HD (*.mp4)"}));
    EXPECT_EQ(Ui(panel).cb_Format->currentIndex(), 0);
    // Picking a format does not apply it; only btn_Apply copies a profile into the boxes.
    Pick(Ui(panel).cb_Format, "Apple TV HD (*.mp4)");
    EXPECT_EQ(Ui(panel).cb_VideoFormat->currentText(), "MOV");
    EXPECT_EQ(Ui(panel).cb_VideoFrameSize->currentText(), "640x480");
}

TEST_F(SettingsPages, EffectsDialogStoresOnOkOnly) {
    // Opened as the Edit menu's "Effects" opens it; OK stores.
    WithModal<EffectsDialog>(
        "frm_Effects", [&] { panel.AskEffects(); },
        [](EffectsDialog* dialog) {
            // The angle box is enabled only while rotation is checked.
            EXPECT_FALSE(dialog->m_angleBox->isEnabled());
            dialog->m_vFlipBox->setChecked(true);
            dialog->m_rotateBox->setChecked(true);
            EXPECT_TRUE(dialog->m_angleBox->isEnabled());
            dialog->m_angleBox->setCurrentIndex(1);
            QTest::mouseClick(dialog->m_okButton, Qt::LeftButton);
        });
    EXPECT_TRUE(panel.Effects().vFlip);
    EXPECT_TRUE(panel.Effects().rotate);
    EXPECT_EQ(panel.Effects().degrees, 1);
    // Angle position 1 with vertical flip gives two transpose=1 steps followed by vflip, all in
    // one quoted -vf chain.
    EXPECT_TRUE(BuildJobOptions(panel.Conversion(), false)
                    .contains("-vf \"transpose=1,transpose=1,vflip\""));

    // Cancel after changes stores nothing.
    WithModal<EffectsDialog>(
        "frm_Effects", [&] { panel.AskEffects(); },
        [](EffectsDialog* dialog) {
            // The dialog opens with the stored effects, which are checked here before they are
            // changed.
            EXPECT_TRUE(dialog->m_vFlipBox->isChecked());
            EXPECT_EQ(dialog->m_angleBox->currentIndex(), 1);
            dialog->m_vFlipBox->setChecked(false);
            dialog->m_negateBox->setChecked(true);
            dialog->m_rotateBox->setChecked(false);
            QTest::mouseClick(dialog->m_cancelButton, Qt::LeftButton);
        });
    EXPECT_TRUE(panel.Effects().vFlip);
    EXPECT_FALSE(panel.Effects().negate);
    EXPECT_TRUE(panel.Effects().rotate);

    // Rotation off keeps the angle and stores it with the flag cleared.
    WithModal<EffectsDialog>(
        "frm_Effects", [&] { panel.AskEffects(); },
        [](EffectsDialog* dialog) {
            dialog->m_angleBox->setCurrentIndex(2);
            dialog->m_rotateBox->setChecked(false);
            // Unchecking rotation disables the angle box but keeps its position, and OK then
            // stores that position.
            EXPECT_FALSE(dialog->m_angleBox->isEnabled());
            EXPECT_EQ(dialog->m_angleBox->currentIndex(), 2);
            QTest::mouseClick(dialog->m_okButton, Qt::LeftButton);
        });
    EXPECT_FALSE(panel.Effects().rotate);
    EXPECT_EQ(panel.Effects().degrees, 2);
}

TEST_F(SettingsPages, CustomFrameSizeReplacesTheLastSlot) {
    QComboBox* sizes = Ui(panel).cb_VideoFrameSize;
    // Each call clicks btn_Custom, checks the 1 x 1 start, types the two sizes and leaves with OK
    // or Cancel.
    auto enter = [&](const QString& width, const QString& height, bool ok) {
        WithModal<CustomFrameSizeDialog>(
            "frm_Custom", [&] { QTest::mouseClick(Ui(panel).btn_Custom, Qt::LeftButton); },
            [&](CustomFrameSizeDialog* dialog) {
                // No memory: every opening shows 1 x 1.
                EXPECT_EQ(dialog->m_widthEdit->text(), "1");
                EXPECT_EQ(dialog->m_heightEdit->text(), "1");
                dialog->m_widthEdit->setText(width);
                dialog->m_heightEdit->setText(height);
                QTest::mouseClick(ok ? dialog->m_okButton : dialog->m_cancelButton, Qt::LeftButton);
            });
    };

    enter("1280", "720", true);
    // 1280x720 is already in the list, so that entry is selected and the last slot keeps
    // 7680x4800.
    EXPECT_EQ(sizes->currentText(), "1280x720");
    EXPECT_EQ(sizes->itemText(Catalogue::CustomFrameSizePosition), "7680x4800");

    // A size the list lacks is written into the last slot and selected; entering it again reuses
    // the slot instead of adding an entry.
    enter("1000", "500", true);
    EXPECT_EQ(sizes->currentIndex(), Catalogue::CustomFrameSizePosition);
    EXPECT_EQ(sizes->currentText(), "1000x500");
    enter("1000", "500", true);
    EXPECT_EQ(sizes->currentIndex(), Catalogue::CustomFrameSizePosition);

    // Entering the slot's starting size puts it back, and 1000x500 is gone from the list.
    enter("7680", "4800", true);
    EXPECT_EQ(sizes->itemText(Catalogue::CustomFrameSizePosition), "7680x4800");
    EXPECT_EQ(sizes->findText("1000x500"), -1);

    Pick(sizes, "640x480");
    // Cancel changes neither the selection nor the list.
    enter("333", "222", false);
    EXPECT_EQ(sizes->currentText(), "640x480");
    EXPECT_EQ(sizes->findText("333x222"), -1);

    // Typed by hand, an empty width goes into the list as it is.
    enter("", "500", true);
    EXPECT_EQ(sizes->currentText(), "x500");
    // The count never grows, because every custom size goes into the one slot.
    EXPECT_EQ(sizes->count(), Catalogue::FrameSizeCount);
}

TEST_F(SettingsPages, CustomSizeBoxesTakeDigitsAndStepWithArrows) {
    // The dialog is built but not opened; key presses reach its line edits without a modal loop.
    CustomFrameSizeDialog dialog(&panel);
    dialog.m_widthEdit->clear();
    QTest::keyClicks(dialog.m_widthEdit, "12a3");
    EXPECT_EQ(dialog.m_widthEdit->text(), "123");
    // Up adds 1 and Down subtracts 1, but Down at 1 leaves 1, so 1 is the least value.
    QTest::keyClick(dialog.m_widthEdit, Qt::Key_Up);
    EXPECT_EQ(dialog.m_widthEdit->text(), "124");
    dialog.m_heightEdit->setText("1");
    QTest::keyClick(dialog.m_heightEdit, Qt::Key_Down);
    EXPECT_EQ(dialog.m_heightEdit->text(), "1");
}

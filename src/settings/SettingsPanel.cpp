/*
 * Moves the settings pages' state to and from stored settings, applies profiles and checks that a
 * run has every selection it needs. Positions set by the program go through signal blockers, so
 * the handlers tied to the user's picks stay quiet; ConversionChanged is then emitted explicitly.
 * Boxes whose lists depend on another box must be set after it: the type box, then FillFormats,
 * then the format box; the container, then FillEncoders, then the encoder boxes. The checks choose
 * the required boxes for a conversion or an extraction. They name the first empty one by its buddy
 * label and tab caption, and then bring that box into view.
 */
#include "settings/SettingsPanel.h"

#include "common/MessageBoxes.h"
#include "profiles/Catalogue.h"
#include "profiles/CustomFrameSizeDialog.h"
#include "profiles/EffectsDialog.h"
#include "profiles/Loudness.h"
#include "profiles/Profiles.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {
const QString FolderPickerTitle = QStringLiteral("Specify destination folder.");

// Positions set by the program must not run the boxes' handlers; the handlers are tied to
// the user's picks (activated), and blocking keeps any other listener quiet as well.
void Select(QComboBox* box, int position) {
    // The blocker lifts when it goes out of scope, so only this one setCurrentIndex call is
    // silenced.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(position);
}

// The same for a stored position: one the list does not have leaves it with no selection.
void SetPosition(QComboBox* box, int position) {
    // For example, with 5 entries a stored position of 7 becomes -1, so the box shows nothing and
    // MissingSettingBox reports it later.
    Select(box, position >= 0 && position < box->count() ? position : -1);
}

BoxChoice ChoiceOf(const QComboBox* box) {
    BoxChoice choice;
    choice.position = box->currentIndex();
    // The text is empty whenever nothing is selected, matching position -1.
    choice.text = box->currentIndex() < 0 ? QString() : box->currentText();
    return choice;
}
} // namespace

void SettingsPanel::Apply(const StoredSettings& stored) {
    // Values outside 1 to 3 leave the radio buttons as they already are.
    switch (stored.locationOption) {
    case 1:
        m_askFolderButton->setChecked(true); // its toggled signal enables the path or not
        break;
    case 2:
        m_besideSourceButton->setChecked(true);
        break;
    case 3:
        m_typedPathButton->setChecked(true);
        break;
    default:
        break;
    }
    // The typed path is restored whatever the option is, so it survives while its edit is
    // disabled.
    m_typedPathEdit->setText(stored.location);
    m_originalParametersBox->setChecked(stored.originalSettings);
    m_keepDatesBox->setChecked(stored.keepDates);
    m_keepTracksBox->setChecked(stored.keepTracks);
    SetPosition(m_loudnessBox, stored.loudness);
    // The last entry is the custom frame-size slot; its text is restored before the frame size
    // position below, so a stored pick of that slot shows the stored size.
    m_frameSizeBox->setItemText(m_frameSizeBox->count() - 1, stored.customFrameSize);
    // An out-of-range tab leaves the current page as it is.
    if (stored.tab >= 0 && stored.tab < m_pages->count())
        m_pages->setCurrentIndex(stored.tab);

    // In this order: each box's handler refills the lists of the boxes after it.
    SetPosition(m_typeBox, stored.profileType);
    // FillFormats reads the type box's current position, so it must follow the type box being set;
    // the stored format position then overrides the default it selects.
    FillFormats();
    SetPosition(m_formatBox, stored.profileFormat);
    SetPosition(m_priorityBox, stored.cpuUsage);
    SetPosition(m_threadsBox, stored.threads);
    const SettingPositions& p = stored.positions;
    SetPosition(m_videoFormatBox, p.videoFormat);
    // This clears and refills both encoder lists for the container just set; when the catalogue
    // has no lists for it, both boxes stay empty.
    FillEncoders();
    // The encoder positions refer to the lists the container just refilled.
    SetPosition(m_videoEncoderBox, p.videoEncoder);
    SetPosition(m_aspectBox, p.aspect);
    SetPosition(m_frameSizeBox, p.frameSize);
    SetPosition(m_frameRateBox, p.frameRate);
    SetPosition(m_videoBitrateBox, p.videoBitrate);
    SetPosition(m_audioFormatBox, p.audioFormat);
    SetPosition(m_audioEncoderBox, p.audioEncoder);
    SetPosition(m_channelBox, p.channel);
    SetPosition(m_sampleRateBox, p.sampleRate);
    SetPosition(m_audioBitrateBox, p.audioBitrate);
    AudioFormatChanged(); // the positions above were set quietly
    m_computersEdit->setText(stored.hosts);
    // A single signal covers all the quiet changes above.
    Q_EMIT ConversionChanged();
}

void SettingsPanel::Snapshot(StoredSettings& stored) const {
    // When neither of the first two buttons is checked, the typed path is recorded as the choice.
    stored.locationOption =
        m_askFolderButton->isChecked() ? 1 : (m_besideSourceButton->isChecked() ? 2 : 3);
    stored.location = m_typedPathEdit->text();
    stored.originalSettings = m_originalParametersBox->isChecked();
    stored.keepDates = m_keepDatesBox->isChecked();
    stored.keepTracks = m_keepTracksBox->isChecked();
    // A box with no selection is stored as -1, which SetPosition turns back into no selection on
    // the next load.
    stored.loudness = m_loudnessBox->currentIndex();
    stored.tab = m_pages->currentIndex();
    stored.cpuUsage = m_priorityBox->currentIndex();
    stored.threads = m_threadsBox->currentIndex();
    // The custom slot's text is saved whether or not it is selected.
    stored.customFrameSize = m_frameSizeBox->itemText(m_frameSizeBox->count() - 1);
    SettingPositions& p = stored.positions;
    p.videoFormat = m_videoFormatBox->currentIndex();
    p.videoEncoder = m_videoEncoderBox->currentIndex();
    p.aspect = m_aspectBox->currentIndex();
    p.frameSize = m_frameSizeBox->currentIndex();
    p.frameRate = m_frameRateBox->currentIndex();
    p.videoBitrate = m_videoBitrateBox->currentIndex();
    p.audioFormat = m_audioFormatBox->currentIndex();
    p.audioEncoder = m_audioEncoderBox->currentIndex();
    p.channel = m_channelBox->currentIndex();
    p.sampleRate = m_sampleRateBox->currentIndex();
    p.audioBitrate = m_audioBitrateBox->currentIndex();
    stored.profileType = m_typeBox->currentIndex();
    stored.profileFormat = m_formatBox->currentIndex();
    stored.hosts = m_computersEdit->text();
}

// Only the page, the profile boxes and the effects change; the video, audio, CPU and output boxes
// keep their positions.
void SettingsPanel::RestoreDefaults() {
    m_pages->setCurrentIndex(0);
    SetPosition(m_typeBox, 0);
    FillFormats();
    SetPosition(m_formatBox, 0);
    // The rotation stays as it was; the other effects are cleared.
    m_effects.vFlip = false;
    m_effects.hFlip = false;
    m_effects.negate = false;
    m_effects.deinterlace = false;
    // The profile boxes were set quietly, so listeners are told here.
    Q_EMIT ConversionChanged();
}

void SettingsPanel::FillEncoders() {
    // Both boxes stay blocked through the clear and the refill, so no per-step index signals fire;
    // one ConversionChanged is sent at the end instead.
    const QSignalBlocker quietVideo(m_videoEncoderBox);
    const QSignalBlocker quietAudio(m_audioEncoderBox);
    m_videoEncoderBox->clear();
    m_audioEncoderBox->clear();
    const Catalogue::ContainerEncoders lists =
        Catalogue::EncoderLists(m_videoFormatBox->currentIndex());
    // Both lists must be non-empty; otherwise both boxes are left empty at position -1 with no
    // signal, and MissingSettingBox will report the encoder.
    if (lists.video.isEmpty() || lists.audio.isEmpty())
        return;
    m_videoEncoderBox->addItems(lists.video);
    m_audioEncoderBox->addItems(lists.audio);
    // The first encoders are selected by default; Apply and ApplyProfile select stored or profile
    // positions after this.
    m_videoEncoderBox->setCurrentIndex(0);
    m_audioEncoderBox->setCurrentIndex(0);
    Q_EMIT ConversionChanged();
}

void SettingsPanel::AudioFormatChanged() {
    // The note is visible only while the copy format is chosen.
    m_copyNote->setHidden(m_audioFormatBox->currentIndex() != Catalogue::CopyAudioFormat);
}

void SettingsPanel::FillFormats() {
    const Profiles::FormatListFill fill = Profiles::FormatsForType(m_typeBox->currentIndex());
    const QSignalBlocker quiet(m_formatBox);
    // Repainting is paused so the box is not redrawn at every step of the clear and refill.
    m_formatBox->setUpdatesEnabled(false);
    m_formatBox->clear();
    m_formatBox->addItems(fill.entries);
    m_formatBox->setCurrentIndex(fill.selected);
    m_formatBox->setUpdatesEnabled(true);
}

void SettingsPanel::ApplyProfile() {
    // The current positions go in; Profiles::Apply overwrites those the profile sets, and the
    // others are selected again unchanged.
    SettingPositions boxes;
    boxes.videoFormat = m_videoFormatBox->currentIndex();
    boxes.videoEncoder = m_videoEncoderBox->currentIndex();
    boxes.frameSize = m_frameSizeBox->currentIndex();
    boxes.aspect = m_aspectBox->currentIndex();
    boxes.frameRate = m_frameRateBox->currentIndex();
    boxes.videoBitrate = m_videoBitrateBox->currentIndex();
    boxes.audioFormat = m_audioFormatBox->currentIndex();
    boxes.audioEncoder = m_audioEncoderBox->currentIndex();
    boxes.sampleRate = m_sampleRateBox->currentIndex();
    boxes.channel = m_channelBox->currentIndex();
    boxes.audioBitrate = m_audioBitrateBox->currentIndex();

    // Only on a true result is the container selected and the encoder lists refilled, so the
    // encoder positions below index the fresh lists.
    if (Profiles::Apply(m_typeBox->currentIndex(), m_formatBox->currentIndex(),
                        m_originalParametersBox->isChecked(), boxes)) {
        Select(m_videoFormatBox, boxes.videoFormat);
        FillEncoders();
    }
    // Every box is set quietly; one signal follows at the end.
    Select(m_frameRateBox, boxes.frameRate);
    Select(m_videoEncoderBox, boxes.videoEncoder);
    Select(m_frameSizeBox, boxes.frameSize);
    Select(m_videoBitrateBox, boxes.videoBitrate);
    Select(m_sampleRateBox, boxes.sampleRate);
    Select(m_audioBitrateBox, boxes.audioBitrate);
    Select(m_channelBox, boxes.channel);
    Select(m_audioEncoderBox, boxes.audioEncoder);
    Select(m_aspectBox, boxes.aspect);
    Q_EMIT ConversionChanged();
}

// The size goes into the frame size list, in its custom slot when no entry has that text
// already, and is selected there.
void SettingsPanel::AskCustomFrameSize() {
    const std::optional<QString> size = CustomFrameSizeDialog::Ask(window());
    // Nothing is done when the dialog is cancelled.
    if (!size)
        return;
    QStringList entries;
    for (int i = 0; i < m_frameSizeBox->count(); ++i)
        entries << m_frameSizeBox->itemText(i);
    // A negative position means there is no slot for the size, and the box is left unchanged.
    const int position = Catalogue::FrameSizePositionFor(entries, *size);
    if (position < 0)
        return;
    // The text is overwritten only when it differs, so an entry that already has this size is
    // simply selected.
    if (m_frameSizeBox->itemText(position) != *size)
        m_frameSizeBox->setItemText(position, *size);
    // This is not blocked, so the constructor's connection emits ConversionChanged.
    m_frameSizeBox->setCurrentIndex(position);
}

void SettingsPanel::AskEffects() {
    // A cancelled dialog keeps the effects and emits nothing.
    if (const std::optional<EffectSettings> chosen = EffectsDialog::Ask(m_effects, window())) {
        m_effects = *chosen;
        Q_EMIT ConversionChanged();
    }
}

ConversionSnapshot SettingsPanel::Conversion() const {
    ConversionSnapshot snapshot;
    snapshot.videoFormat = ChoiceOf(m_videoFormatBox);
    snapshot.videoEncoder = ChoiceOf(m_videoEncoderBox);
    snapshot.audioEncoder = ChoiceOf(m_audioEncoderBox);
    snapshot.frameSize = ChoiceOf(m_frameSizeBox);
    snapshot.aspect = ChoiceOf(m_aspectBox);
    snapshot.frameRate = ChoiceOf(m_frameRateBox);
    snapshot.videoBitrate = ChoiceOf(m_videoBitrateBox);
    snapshot.sampleRate = ChoiceOf(m_sampleRateBox);
    snapshot.channel = ChoiceOf(m_channelBox);
    snapshot.audioBitrate = ChoiceOf(m_audioBitrateBox);
    snapshot.audioFormat = ChoiceOf(m_audioFormatBox);
    snapshot.effects = m_effects;
    snapshot.keepTracks = m_keepTracksBox->isChecked();
    // Loudness is passed by position only, not by text.
    snapshot.loudness = m_loudnessBox->currentIndex();
    return snapshot;
}

QComboBox* SettingsPanel::MissingSettingBox(bool extractAudio) const {
    // A hand-edited settings file can leave a box without a selection; a run would then
    // build outputs named "clip." or options such as "-b:a k".
    QList<QComboBox*> needed;
    // Copying needs only the audio format. Any other extraction needs the sound boxes. A
    // conversion needs the video boxes plus the audio encoder and the sound boxes, but not the
    // audio format box.
    if (extractAudio && m_audioFormatBox->currentIndex() == Catalogue::CopyAudioFormat)
        needed = {m_audioFormatBox};
    else if (extractAudio)
        needed = {m_audioFormatBox, m_channelBox, m_sampleRateBox, m_audioBitrateBox};
    else
        needed = {m_videoFormatBox, m_videoEncoderBox, m_aspectBox,       m_frameSizeBox,
                  m_frameRateBox,   m_videoBitrateBox, m_audioEncoderBox, m_channelBox,
                  m_sampleRateBox,  m_audioBitrateBox};
    // The first empty box in list order is reported; for example, if frame rate and video bit rate
    // are both empty, frame rate is named.
    for (QComboBox* box : needed)
        if (box->currentIndex() < 0)
            return box;
    return nullptr;
}

QString SettingsPanel::MissingSettingText(QComboBox* box) const {
    // The walk climbs ancestors until it reaches a widget that is one of the tab pages; with none,
    // the page name stays empty.
    QWidget* page = box->parentWidget();
    while (page && m_pages->indexOf(page) < 0)
        page = page->parentWidget();
    QString label;
    // The label is found through its buddy link; the last match wins, and with no match the label
    // text is empty.
    for (const QLabel* candidate : findChildren<QLabel*>())
        if (candidate->buddy() == box)
            label = candidate->text();
    // Captions carry padding spaces, such as " Video settings ", which are trimmed for the
    // message.
    const QString pageName = page ? m_pages->tabText(m_pages->indexOf(page)).trimmed() : QString();
    return QStringLiteral("Nothing is chosen for \"") + label + QStringLiteral("\" on the \"") +
           pageName + QStringLiteral("\" page. Choose a value there, then start again.");
}

QString SettingsPanel::MissingSettingText(bool extractAudio) const {
    QComboBox* box = MissingSettingBox(extractAudio);
    // LoudnessConflict returns an empty text when there is no conflict, so an empty result means
    // everything is in order.
    return box ? MissingSettingText(box) : LoudnessConflict(extractAudio);
}

QString SettingsPanel::LoudnessConflict(bool extractAudio) const {
    // The first argument is true only for an extraction that copies its audio.
    return Loudness::CopyConflict(extractAudio && m_audioFormatBox->currentIndex() ==
                                                      Catalogue::CopyAudioFormat,
                                  m_loudnessBox->currentIndex());
}

QString SettingsPanel::MissingContainerText() const {
    return ContainerChosen() ? QString() : MissingSettingText(m_videoFormatBox);
}

bool SettingsPanel::NeededSettingsChosen(bool extractAudio, QWidget* owner) {
    QComboBox* box = MissingSettingBox(extractAudio);
    // This is the same test as MissingSettingText(bool), but the box is kept so it can be shown.
    const QString problem = box ? MissingSettingText(box) : LoudnessConflict(extractAudio);
    if (problem.isEmpty())
        return true;
    m_needs.messageBoxes->Show(owner, problem, QStringLiteral("Warning"),
                               MessageBoxes::Icon::Warning);
    // With no empty box, the problem was the loudness conflict, so the loudness box is the one
    // shown.
    ShowBox(box ? box : m_loudnessBox);
    return false;
}

void SettingsPanel::ShowBox(QWidget* box) {
    // Each ancestor that is one of the pages becomes current, and the box then gets the focus.
    for (QWidget* page = box->parentWidget(); page; page = page->parentWidget())
        if (m_pages->indexOf(page) >= 0)
            m_pages->setCurrentWidget(page);
    box->setFocus();
}

bool SettingsPanel::ContainerChosen() const {
    return m_videoFormatBox->currentIndex() >= 0;
}

int SettingsPanel::ContainerPosition() const {
    return m_videoFormatBox->currentIndex();
}

void SettingsPanel::SetContainerQuietly(int position) {
    const QSignalBlocker quiet(m_videoFormatBox);
    // The blocker silences currentIndexChanged, so the one explicit signal below is the only one
    // sent.
    m_videoFormatBox->setCurrentIndex(position);
    Q_EMIT ConversionChanged();
}

QString SettingsPanel::VideoExtension() const {
    // The extension comes from the container text, lowercased and prefixed with a dot.
    return QLatin1Char('.') + m_videoFormatBox->currentText().toLower();
}

QString SettingsPanel::AudioExtension() const {
    return Catalogue::AudioFormatExtension(m_audioFormatBox->currentIndex());
}

int SettingsPanel::PriorityPosition() const {
    return m_priorityBox->currentIndex();
}

QString SettingsPanel::ThreadsText() const {
    return m_threadsBox->currentText();
}

SettingsPanel::OutputChoice SettingsPanel::Output() const {
    // The ask-folder button is tested first; the typed path is the fallback when neither of the
    // first two buttons is checked.
    if (m_askFolderButton->isChecked())
        return OutputChoice::AskEachRun;
    return m_besideSourceButton->isChecked() ? OutputChoice::BesideSource : OutputChoice::TypedPath;
}

bool SettingsPanel::KeepDates() const {
    return m_keepDatesBox->isChecked();
}

QString SettingsPanel::TypedOutputPath() const {
    return m_typedPathEdit->text();
}

void SettingsPanel::ShowOutputPage() {
    m_pages->setCurrentWidget(m_outputPage);
}

QString SettingsPanel::ComputersFile() const {
    return m_computersEdit->text().trimmed();
}

void SettingsPanel::ShowComputersBox() {
    ShowBox(m_computersEdit);
}

void SettingsPanel::PickComputersFile() {
    // Without a supplied file picker, the button does nothing.
    if (!m_needs.pickFile)
        return;
    const QString chosen =
        m_needs.pickFile(window(), QStringLiteral("Choose the file of computers (ssh logins)."));
    // Cancelling returns an empty text and leaves the box as it was.
    if (!chosen.isEmpty())
        m_computersEdit->setText(chosen);
}

void SettingsPanel::OutputChoiceChanged() {
    // The path edit and its button are enabled only while the typed-path option is checked.
    const bool following = m_typedPathButton->isChecked();
    m_typedPathEdit->setEnabled(following);
    m_browseButton->setEnabled(following);
}

void SettingsPanel::PickOutputFolder() {
    if (!m_needs.pickFolder)
        return;
    const QString chosen = m_needs.pickFolder(window(), FolderPickerTitle);
    // A chosen folder is taken only if it exists.
    if (!chosen.isEmpty() && QDir(chosen).exists())
        m_typedPathEdit->setText(chosen);
}

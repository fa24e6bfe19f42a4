// The main window's " Profiles ", " Video settings ", " Audio settings " and " CPU usage "
// pages, and the handlers behind them.

#include "app/unit_Main.h"
#include "profiles/Catalogue.h"
#include "profiles/OptionBuilder.h"
#include "profiles/Profiles.h"
#include "profiles/CustomFrameSizeDialog.h"
#include "profiles/EffectsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// The fixed width of the setting boxes, in pixels. The profiles page's format box is set to one
// and a half times this, 225.
constexpr int BoxWidth = 150;
// The width of the two "..." buttons, beside the frame size box and beside the hosts field.
constexpr int CustomButtonWidth = 24;
// The minimum width of grid column 2, which is the gap between the left and right label-box pairs.
constexpr int ColumnGap = 40;

// Makes a read-only box filled with entries and selects initial, or nothing when entries is empty.
// The drop-down shows at most 16 entries before it scrolls, and 1 for an empty list.
QComboBox* MakeBox(QWidget* page, const char* name, const QStringList& entries, int initial = 0) {
    auto* box = new QComboBox(page);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    box->setFixedWidth(BoxWidth);
    box->setMaxVisibleItems(entries.size() > 0 ? qMin(static_cast<int>(entries.size()), 16) : 1);
    box->addItems(entries);
    box->setCurrentIndex(entries.isEmpty() ? -1 : initial);
    return box;
}

QLabel* MakeLabel(QWidget* page, const char* name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// A page of label-box rows in two columns; cells are (label, field) pairs.
QGridLayout* MakeGrid(QWidget* page) {
    // Label-field pairs use grid columns 0–1 and 3–4. Column 5 stretches to take spare width and
    // row 3 stretches to take spare height, so rows 0–2 stay packed at the top left.
    auto* grid = new QGridLayout(page);
    grid->setColumnMinimumWidth(2, ColumnGap);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(3, 1);
    return grid;
}

void AddRow(QGridLayout* grid, int row, int column, QLabel* label, QWidget* field) {
    // Column 0 puts the label in grid column 0 and the field in 1. Column 1 puts them in 3 and 4,
    // which leaves column 2 as the gap.
    grid->addWidget(label, row, column * 3);
    grid->addWidget(field, row, column * 3 + 1, Qt::AlignLeft);
}

// Positions set by the program must not run the boxes' handlers; the handlers are tied to
// the user's picks (activated), and blocking keeps any other listener quiet as well.
void Select(QComboBox* box, int position) {
    // The blocker restores the box's signals when it goes out of scope, after the index is set.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(position);
}

BoxChoice ChoiceOf(const QComboBox* box) {
    BoxChoice choice;
    // Text is taken only when something is selected, so position −1 always pairs with empty text.
    choice.position = box->currentIndex();
    choice.text = box->currentIndex() < 0 ? QString() : box->currentText();
    return choice;
}
} // namespace

void Tfrm_Main::CreateSettingsPages() {
    // " Profiles "
    cb_Type = MakeBox(tab_Profile, "cb_Type", Profiles::Types());
    // This box starts empty. The cb_TypeSelect call at the end of this method fills it with the
    // first type's formats.
    cb_Format = MakeBox(tab_Profile, "cb_Format", {});
    cb_Format->setFixedWidth(BoxWidth * 3 / 2);
    chk_OriginalSettings = new QCheckBox(QStringLiteral("Original parameters"), tab_Profile);
    chk_OriginalSettings->setObjectName(QStringLiteral("chk_OriginalSettings"));
    // Checked by default, so applying a profile resets the picture and sound boxes to their first
    // entry unless the user clears the check box.
    chk_OriginalSettings->setChecked(true);
    btn_Apply = new QPushButton(QStringLiteral("Apply"), tab_Profile);
    btn_Apply->setObjectName(QStringLiteral("btn_Apply"));
    QGridLayout* profiles = MakeGrid(tab_Profile);
    AddRow(profiles, 0, 0, MakeLabel(tab_Profile, "Label1", QStringLiteral("Type:"), cb_Type),
           cb_Type);
    AddRow(profiles, 1, 0, MakeLabel(tab_Profile, "Label2", QStringLiteral("Format:"), cb_Format),
           cb_Format);
    // The check box and the Apply button sit in grid column 3, which is the label cell of the
    // second pair.
    profiles->addWidget(chk_OriginalSettings, 0, 3);
    profiles->addWidget(btn_Apply, 1, 3, Qt::AlignLeft);

    // " Video settings "
    cb_VideoFormat = MakeBox(TabSheet1, "cb_VideoFormat", Catalogue::VideoFormats());
    cb_VideoEncoder = MakeBox(TabSheet1, "cb_VideoEncoder", {});
    cb_VideoAspect = MakeBox(TabSheet1, "cb_VideoAspect", Catalogue::VideoAspects());
    cb_VideoFrameSize = MakeBox(TabSheet1, "cb_VideoFrameSize", Catalogue::VideoFrameSizes());
    cb_VideoFrameRate = MakeBox(TabSheet1, "cb_VideoFrameRate", Catalogue::VideoFrameRates());
    cb_VideoBitrate = MakeBox(TabSheet1, "cb_VideoBitrate", Catalogue::VideoBitrates());
    btn_Custom = new QPushButton(QStringLiteral("..."), TabSheet1);
    btn_Custom->setObjectName(QStringLiteral("btn_Custom"));
    btn_Custom->setToolTip(QStringLiteral("Set custom frame size"));
    btn_Custom->setFixedWidth(CustomButtonWidth);
    Label3 = MakeLabel(TabSheet1, "Label3", QStringLiteral("Format:"), cb_VideoFormat);
    // A bold copy of the label's font. It is reused for Label4, so both format labels show in
    // bold.
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    // The frame size box and its button share one widget with no margins, so together they fill
    // the single field cell of that row.
    auto* frameSize = new QWidget(TabSheet1);
    auto* frameSizeRow = new QHBoxLayout(frameSize);
    frameSizeRow->setContentsMargins(0, 0, 0, 0);
    frameSizeRow->setSpacing(2);
    frameSizeRow->addWidget(cb_VideoFrameSize);
    frameSizeRow->addWidget(btn_Custom);
    QGridLayout* video = MakeGrid(TabSheet1);
    AddRow(video, 0, 0, Label3, cb_VideoFormat);
    AddRow(video, 1, 0, MakeLabel(TabSheet1, "Label5", QStringLiteral("Encoder:"), cb_VideoEncoder),
           cb_VideoEncoder);
    AddRow(video, 2, 0,
           MakeLabel(TabSheet1, "Label6", QStringLiteral("Aspect ratio:"), cb_VideoAspect),
           cb_VideoAspect);
    AddRow(video, 0, 1,
           MakeLabel(TabSheet1, "Label7", QStringLiteral("Resolution:"), cb_VideoFrameSize),
           frameSize);
    AddRow(video, 1, 1,
           MakeLabel(TabSheet1, "Label8", QStringLiteral("Frame rate:"), cb_VideoFrameRate),
           cb_VideoFrameRate);
    AddRow(video, 2, 1,
           MakeLabel(TabSheet1, "Label9", QStringLiteral("Bit rate:"), cb_VideoBitrate),
           cb_VideoBitrate);

    // " Audio settings "
    cb_AudioFormat = MakeBox(TabSheet2, "cb_AudioFormat", Catalogue::AudioFormats());
    // One empty entry until the first container refill.
    cb_AudioEncoder = MakeBox(TabSheet2, "cb_AudioEncoder", {QString()});
    // MakeBox selected the empty entry. This line leaves the box with no selection, so a snapshot
    // taken before the first refill sees position −1 and empty text.
    cb_AudioEncoder->setCurrentIndex(-1);
    cb_AudioChannel = MakeBox(TabSheet2, "cb_AudioChannel", Catalogue::AudioChannels());
    cb_AudioSampleRate = MakeBox(TabSheet2, "cb_AudioSampleRate", Catalogue::AudioSampleRates());
    // Unlike most boxes, this one starts at the catalogue's initial audio bit rate instead of at
    // the first entry.
    cb_AudioBitrate = MakeBox(TabSheet2, "cb_AudioBitrate", Catalogue::AudioBitrates(),
                              Catalogue::InitialAudioBitrate);
    Label4 = MakeLabel(TabSheet2, "Label4", QStringLiteral("Format:"), cb_AudioFormat);
    Label4->setFont(bold);
    QGridLayout* audio = MakeGrid(TabSheet2);
    AddRow(audio, 0, 0, Label4, cb_AudioFormat);
    AddRow(audio, 1, 0,
           MakeLabel(TabSheet2, "Label10", QStringLiteral("Encoder:"), cb_AudioEncoder),
           cb_AudioEncoder);
    AddRow(audio, 2, 0,
           MakeLabel(TabSheet2, "Label11", QStringLiteral("Channel:"), cb_AudioChannel),
           cb_AudioChannel);
    AddRow(audio, 0, 1,
           MakeLabel(TabSheet2, "Label12", QStringLiteral("Sample rate:"), cb_AudioSampleRate),
           cb_AudioSampleRate);
    AddRow(audio, 1, 1,
           MakeLabel(TabSheet2, "Label13", QStringLiteral("Bit rate:"), cb_AudioBitrate),
           cb_AudioBitrate);

    // " CPU usage "
    cb_Threads = MakeBox(tab_CPUUsage, "cb_Threads", Catalogue::Threads());
    cb_CPUUsage =
        MakeBox(tab_CPUUsage, "cb_CPUUsage", Catalogue::Priorities(), Catalogue::InitialPriority);
    QGridLayout* cpu = MakeGrid(tab_CPUUsage);
    AddRow(cpu, 0, 0, MakeLabel(tab_CPUUsage, "Label14", QStringLiteral("Threads:"), cb_Threads),
           cb_Threads);
    AddRow(cpu, 1, 0, MakeLabel(tab_CPUUsage, "Label15", QStringLiteral("Priority:"), cb_CPUUsage),
           cb_CPUUsage);
    txt_Hosts = new QLineEdit(tab_CPUUsage);
    txt_Hosts->setObjectName(QStringLiteral("txt_Hosts"));
    txt_Hosts->setPlaceholderText(QStringLiteral("(this computer only)"));
    btn_Hosts = new QPushButton(QStringLiteral("..."), tab_CPUUsage);
    btn_Hosts->setObjectName(QStringLiteral("btn_Hosts"));
    btn_Hosts->setFixedWidth(CustomButtonWidth);
    btn_Hosts->setToolTip(QStringLiteral("Choose a file of ssh logins"));
    auto* hostsRow = new QHBoxLayout;
    hostsRow->addWidget(txt_Hosts, 1);
    hostsRow->addWidget(btn_Hosts);
    cpu->addWidget(MakeLabel(tab_CPUUsage, "Label16", QStringLiteral("Computers:"), txt_Hosts), 2,
                   0);
    // The hosts row spans grid columns 1 to 5, and its stretch factor of 1 gives the line edit all
    // the spare width beside the button.
    cpu->addLayout(hostsRow, 2, 1, 1, 5);
    connect(btn_Hosts, &QPushButton::clicked, this, &Tfrm_Main::btn_HostsClick);

    // activated fires only on the user's picks, never on positions set by the program.
    connect(cb_Type, &QComboBox::activated, this, &Tfrm_Main::cb_TypeSelect);
    connect(cb_VideoFormat, &QComboBox::activated, this, &Tfrm_Main::cb_VideoFormatChange);
    connect(btn_Apply, &QPushButton::clicked, this, &Tfrm_Main::btn_ApplyClick);
    connect(btn_Custom, &QPushButton::clicked, this, &Tfrm_Main::btn_CustomClick);

    // The window is usable before the stored settings arrive; loading them runs both
    // fills again for the stored positions.
    cb_TypeSelect();
    cb_VideoFormatChange();
}

// Refills both encoder lists for the selected container and selects their first entries. It runs
// on the user's pick, from btn_ApplyClick after a profile changes the container, and once at
// start-up.
void Tfrm_Main::cb_VideoFormatChange() {
    // Signals stay blocked while the lists are cleared and refilled, so listeners never see the
    // lists empty partway through.
    const QSignalBlocker quietVideo(cb_VideoEncoder);
    const QSignalBlocker quietAudio(cb_AudioEncoder);
    cb_VideoEncoder->clear();
    cb_AudioEncoder->clear();
    const Catalogue::ContainerEncoders lists =
        Catalogue::EncoderLists(cb_VideoFormat->currentIndex());
    // When either list is empty, both boxes stay empty with no selection, even if the other list
    // has entries.
    if (lists.video.isEmpty() || lists.audio.isEmpty())
        return;
    cb_VideoEncoder->addItems(lists.video);
    cb_AudioEncoder->addItems(lists.audio);
    cb_VideoEncoder->setCurrentIndex(0);
    cb_AudioEncoder->setCurrentIndex(0);
}

void Tfrm_Main::cb_TypeSelect() {
    // A type box with no selection gives an empty format list and no selected format.
    const Profiles::FormatListFill fill = Profiles::FormatsForType(cb_Type->currentIndex());
    const QSignalBlocker quiet(cb_Format);
    // Repainting is held off between the clear and the refill, so the box is redrawn once, with
    // the new entries.
    cb_Format->setUpdatesEnabled(false);
    cb_Format->clear();
    cb_Format->addItems(fill.entries);
    cb_Format->setCurrentIndex(fill.selected);
    cb_Format->setUpdatesEnabled(true);
}

void Tfrm_Main::btn_ApplyClick() {
    // Starts from the boxes' current positions. Every cell the profile leaves unnamed, and the
    // aspect when Original parameters is off, is therefore written back unchanged.
    SettingPositions boxes;
    boxes.videoFormat = cb_VideoFormat->currentIndex();
    boxes.videoEncoder = cb_VideoEncoder->currentIndex();
    boxes.frameSize = cb_VideoFrameSize->currentIndex();
    boxes.aspect = cb_VideoAspect->currentIndex();
    boxes.frameRate = cb_VideoFrameRate->currentIndex();
    boxes.videoBitrate = cb_VideoBitrate->currentIndex();
    boxes.audioFormat = cb_AudioFormat->currentIndex();
    boxes.audioEncoder = cb_AudioEncoder->currentIndex();
    boxes.sampleRate = cb_AudioSampleRate->currentIndex();
    boxes.channel = cb_AudioChannel->currentIndex();
    boxes.audioBitrate = cb_AudioBitrate->currentIndex();

    // For example, with "HD AVI (*.avi)" and Original parameters off, the AVI position is selected
    // and the encoder lists are refilled for AVI. The positions of H.264, 1920x1080, 10000 and the
    // other named entries are then selected.
    if (Profiles::Apply(cb_Type->currentIndex(), cb_Format->currentIndex(),
                        chk_OriginalSettings->isChecked(), boxes)) {
        // Select blocks signals, so the encoder refill that a user's pick would trigger is called
        // directly here. The refill must run before the encoder positions below are selected,
        // because those positions index the new lists.
        Select(cb_VideoFormat, boxes.videoFormat);
        cb_VideoFormatChange();
    }
    // These selections run even when no row was found, so Original parameters alone still resets
    // the picture and sound boxes. A position of −1 leaves that box with no selection.
    Select(cb_VideoFrameRate, boxes.frameRate);
    Select(cb_VideoEncoder, boxes.videoEncoder);
    Select(cb_VideoFrameSize, boxes.frameSize);
    Select(cb_VideoBitrate, boxes.videoBitrate);
    Select(cb_AudioSampleRate, boxes.sampleRate);
    Select(cb_AudioBitrate, boxes.audioBitrate);
    Select(cb_AudioChannel, boxes.channel);
    Select(cb_AudioEncoder, boxes.audioEncoder);
    Select(cb_VideoAspect, boxes.aspect);
}

// The size goes into the frame size list, in its custom slot when no entry has that text
// already, and is selected there.
void Tfrm_Main::btn_CustomClick() {
    // Nothing changes when the dialog gives no size.
    const std::optional<QString> size = CustomFrameSizeDialog::Ask(this);
    if (!size)
        return;
    QStringList entries;
    for (int i = 0; i < cb_VideoFrameSize->count(); ++i)
        entries << cb_VideoFrameSize->itemText(i);
    // The entries are copied from the box, so the catalogue picks the slot by the texts shown now,
    // including a custom size written earlier. A negative position means there is no slot, and the
    // box is left as it is.
    const int position = Catalogue::FrameSizePositionFor(entries, *size);
    if (position < 0)
        return;
    // The text is rewritten only when it differs, so picking a size that is already listed just
    // selects it.
    if (cb_VideoFrameSize->itemText(position) != *size)
        cb_VideoFrameSize->setItemText(position, *size);
    // Unlike Select, this call is not blocked: currentIndexChanged listeners fire, though
    // activated does not.
    cb_VideoFrameSize->setCurrentIndex(position);
}

void Tfrm_Main::btn_EffectsClick() {
    // Cancelling keeps the current effects. New effects reach the next snapshot, not one already
    // taken.
    if (const std::optional<EffectSettings> chosen = EffectsDialog::Ask(m_effects, this))
        m_effects = *chosen;
}

ConversionSnapshot Tfrm_Main::TakeSnapshot() const {
    // keepTracks and loudness keep their defaults, false and 0, in this snapshot, because no box
    // here sets them.
    ConversionSnapshot snapshot;
    snapshot.videoFormat = ChoiceOf(cb_VideoFormat);
    snapshot.videoEncoder = ChoiceOf(cb_VideoEncoder);
    snapshot.audioEncoder = ChoiceOf(cb_AudioEncoder);
    snapshot.frameSize = ChoiceOf(cb_VideoFrameSize);
    snapshot.aspect = ChoiceOf(cb_VideoAspect);
    snapshot.frameRate = ChoiceOf(cb_VideoFrameRate);
    snapshot.videoBitrate = ChoiceOf(cb_VideoBitrate);
    snapshot.sampleRate = ChoiceOf(cb_AudioSampleRate);
    snapshot.channel = ChoiceOf(cb_AudioChannel);
    snapshot.audioBitrate = ChoiceOf(cb_AudioBitrate);
    snapshot.audioFormat = ChoiceOf(cb_AudioFormat);
    snapshot.effects = m_effects;
    return snapshot;
}

void Tfrm_Main::BuildVideoOptions() {
    // The snapshot is kept so that OptionsFor can rebuild the text for each source from the same
    // settings, even if the boxes change afterwards. str_Options holds the text for an unknown,
    // ordinary source. The leading :: calls the free builder, not this member of the same name.
    m_builtSnapshot = std::make_shared<const ConversionSnapshot>(TakeSnapshot());
    m_builtOptions = BuiltOptions::Video;
    str_Options = ::BuildVideoOptions(*m_builtSnapshot);
}

void Tfrm_Main::BuildAudioOptions() {
    m_builtSnapshot = std::make_shared<const ConversionSnapshot>(TakeSnapshot());
    m_builtOptions = BuiltOptions::Audio;
    str_Options = ::BuildAudioOptions(*m_builtSnapshot);
}

QString Tfrm_Main::OptionsFor(const SourceFacts& source) const {
    // Text the user typed, or text left from before any snapshot, is returned as it is for every
    // source.
    if (!m_builtSnapshot || m_builtOptions == BuiltOptions::Typed)
        return str_Options;
    // Otherwise the text is rebuilt from the stored snapshot with this source's facts, so
    // "Original" choices and encoder limits follow each source.
    return m_builtOptions == BuiltOptions::Video ? ::BuildVideoOptions(*m_builtSnapshot, source)
                                                 : ::BuildAudioOptions(*m_builtSnapshot, source);
}

void Tfrm_Main::btn_HostsClick() {
    // When no file-picker service is set, nothing happens.
    if (!m_services.pickFile)
        return;
    const QString chosen =
        m_services.pickFile(this, QStringLiteral("Choose the file of computers (ssh logins)."));
    // An empty result, such as from a cancelled dialog, keeps the current text.
    if (!chosen.isEmpty())
        txt_Hosts->setText(chosen);
}

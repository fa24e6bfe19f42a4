// How the settings pages are laid out; what their boxes do is in SettingsPanel.cpp.

#include "profiles/Catalogue.h"
#include "profiles/Loudness.h"
#include "profiles/Profiles.h"
#include "settings/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {
// These are pixel sizes for the fixed layout: box width, the "..." buttons, the gap column between
// the two grid columns, and the panel height.
constexpr int BoxWidth = 150;
constexpr int CustomButtonWidth = 24;
constexpr int ColumnGap = 40;
constexpr int SettingsHeight = 178;

// The box is parented to its page and fixed in width; initial must be a valid position in entries.
QComboBox* MakeBox(QWidget* page, const char* name, const QStringList& entries, int initial = 0) {
    auto* box = new QComboBox(page);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    box->setFixedWidth(BoxWidth);
    // At most 16 entries show when the list opens: 30 entries show 16 and 3 show 3. An empty list
    // still gets 1.
    box->setMaxVisibleItems(entries.size() > 0 ? qMin(static_cast<int>(entries.size()), 16) : 1);
    box->addItems(entries);
    // An empty list selects nothing, so boxes filled later, such as the formats and video
    // encoders, start at -1.
    box->setCurrentIndex(entries.isEmpty() ? -1 : initial);
    return box;
}

QLabel* MakeLabel(QWidget* page, const char* name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QLatin1String(name));
    // MissingSettingText finds a box's label through this buddy link.
    label->setBuddy(buddy);
    return label;
}

// A page of label-box rows in two columns; cells are (label, field) pairs.
QGridLayout* MakeGrid(QWidget* page) {
    // The grid has label and field in columns 0 and 1 or 3 and 4, a gap in column 2, and a
    // stretching column 5 that takes spare width. Row 3 stretches, so the rows stay at the top.
    auto* grid = new QGridLayout(page);
    grid->setColumnMinimumWidth(2, ColumnGap);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(3, 1);
    return grid;
}

void AddRow(QGridLayout* grid, int row, int column, QLabel* label, QWidget* field) {
    // For example, column 1 puts the label in grid column 3 and the field in column 4.
    grid->addWidget(label, row, column * 3);
    grid->addWidget(field, row, column * 3 + 1, Qt::AlignLeft);
}

} // namespace

SettingsPanel::SettingsPanel(Needs needs, QWidget* parent)
    : QWidget(parent), m_needs(std::move(needs)) {
    setObjectName(QStringLiteral("pnl_Settings"));
    // The panel keeps a fixed height of 178 pixels whatever the window size.
    setFixedHeight(SettingsHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);
    // Tabs are added in this order, which stored tab positions and RestoreDefaults (page 0) rely
    // on: 0 Profiles, 1 Video, 2 Audio, 3 CPU, 4 Output.
    m_profilePage = AddPage("tab_Profile", QStringLiteral(" Profiles "));
    m_videoPage = AddPage("TabSheet1", QStringLiteral(" Video settings "));
    m_audioPage = AddPage("TabSheet2", QStringLiteral(" Audio settings "));
    m_cpuPage = AddPage("tab_CPUUsage", QStringLiteral(" CPU usage "));
    m_outputPage = AddPage("tab_Location", QStringLiteral(" Output "));
    // The pages must exist first, because the boxes are created as their children.
    CreatePages();
    CreateOutputPage();
    // Every box and check box, whichever page holds it; the quiet settings emit it themselves.
    for (const QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, &SettingsPanel::ConversionChanged);
    // Radio buttons are not check boxes, so changing the output choice does not emit
    // ConversionChanged.
    for (const QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::ConversionChanged);
}

QWidget* SettingsPanel::AddPage(const char* name, const QString& caption) {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QLatin1String(name));
    m_pages->addTab(page, caption);
    return page;
}

void SettingsPanel::CreatePages() {
    // " Profiles "
    m_typeBox = MakeBox(m_profilePage, "cb_Type", Profiles::Types());
    // The format box stays empty until FillFormats fills it for the type.
    m_formatBox = MakeBox(m_profilePage, "cb_Format", {});
    // This box is half again as wide as the others: 225 pixels.
    m_formatBox->setFixedWidth(BoxWidth * 3 / 2);
    m_originalParametersBox = new QCheckBox(QStringLiteral("Original parameters"), m_profilePage);
    m_originalParametersBox->setObjectName(QStringLiteral("chk_OriginalSettings"));
    // Original parameters starts checked; ApplyProfile passes this state to Profiles::Apply.
    m_originalParametersBox->setChecked(true);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), m_profilePage);
    m_applyButton->setObjectName(QStringLiteral("btn_Apply"));
    QGridLayout* profiles = MakeGrid(m_profilePage);
    AddRow(profiles, 0, 0, MakeLabel(m_profilePage, "Label1", QStringLiteral("Type:"), m_typeBox),
           m_typeBox);
    AddRow(profiles, 1, 0,
           MakeLabel(m_profilePage, "Label2", QStringLiteral("Format:"), m_formatBox), m_formatBox);
    // The check box and Apply button sit in the second column's label cells, beside the type and
    // format rows.
    profiles->addWidget(m_originalParametersBox, 0, 3);
    profiles->addWidget(m_applyButton, 1, 3, Qt::AlignLeft);

    // " Video settings "
    m_videoFormatBox = MakeBox(m_videoPage, "cb_VideoFormat", Catalogue::VideoFormats());
    m_videoEncoderBox = MakeBox(m_videoPage, "cb_VideoEncoder", {});
    m_aspectBox = MakeBox(m_videoPage, "cb_VideoAspect", Catalogue::VideoAspects());
    m_frameSizeBox = MakeBox(m_videoPage, "cb_VideoFrameSize", Catalogue::VideoFrameSizes());
    m_frameRateBox = MakeBox(m_videoPage, "cb_VideoFrameRate", Catalogue::VideoFrameRates());
    m_videoBitrateBox = MakeBox(m_videoPage, "cb_VideoBitrate", Catalogue::VideoBitrates());
    m_customSizeButton = new QPushButton(QStringLiteral("..."), m_videoPage);
    m_customSizeButton->setObjectName(QStringLiteral("btn_Custom"));
    m_customSizeButton->setToolTip(QStringLiteral("Set custom frame size"));
    m_customSizeButton->setFixedWidth(CustomButtonWidth);
    QLabel* videoFormatLabel =
        MakeLabel(m_videoPage, "Label3", QStringLiteral("Format:"), m_videoFormatBox);
    // The same bold font is reused for the audio format label below.
    QFont bold = videoFormatLabel->font();
    bold.setBold(true);
    videoFormatLabel->setFont(bold);
    // The frame size box and its "..." button share one grid cell through this row widget.
    auto* frameSize = new QWidget(m_videoPage);
    auto* frameSizeRow = new QHBoxLayout(frameSize);
    frameSizeRow->setContentsMargins(0, 0, 0, 0);
    frameSizeRow->setSpacing(2);
    frameSizeRow->addWidget(m_frameSizeBox);
    frameSizeRow->addWidget(m_customSizeButton);
    QGridLayout* video = MakeGrid(m_videoPage);
    AddRow(video, 0, 0, videoFormatLabel, m_videoFormatBox);
    AddRow(video, 1, 0,
           MakeLabel(m_videoPage, "Label5", QStringLiteral("Encoder:"), m_videoEncoderBox),
           m_videoEncoderBox);
    AddRow(video, 2, 0,
           MakeLabel(m_videoPage, "Label6", QStringLiteral("Aspect ratio:"), m_aspectBox),
           m_aspectBox);
    AddRow(video, 0, 1,
           MakeLabel(m_videoPage, "Label7", QStringLiteral("Resolution:"), m_frameSizeBox),
           frameSize);
    AddRow(video, 1, 1,
           MakeLabel(m_videoPage, "Label8", QStringLiteral("Frame rate:"), m_frameRateBox),
           m_frameRateBox);
    AddRow(video, 2, 1,
           MakeLabel(m_videoPage, "Label9", QStringLiteral("Bit rate:"), m_videoBitrateBox),
           m_videoBitrateBox);

    // " Audio settings "
    m_audioFormatBox = MakeBox(m_audioPage, "cb_AudioFormat", Catalogue::AudioFormats());
    // One empty entry until the first container refill.
    m_audioEncoderBox = MakeBox(m_audioPage, "cb_AudioEncoder", {QString()});
    // MakeBox selected the empty entry at 0; it is reset so the box shows no selection until
    // FillEncoders replaces the entry.
    m_audioEncoderBox->setCurrentIndex(-1);
    m_channelBox = MakeBox(m_audioPage, "cb_AudioChannel", Catalogue::AudioChannels());
    m_sampleRateBox = MakeBox(m_audioPage, "cb_AudioSampleRate", Catalogue::AudioSampleRates());
    // The audio bit rate starts at the catalogue's initial position rather than 0.
    m_audioBitrateBox = MakeBox(m_audioPage, "cb_AudioBitrate", Catalogue::AudioBitrates(),
                                Catalogue::InitialAudioBitrate);
    QLabel* audioFormatLabel =
        MakeLabel(m_audioPage, "Label4", QStringLiteral("Format:"), m_audioFormatBox);
    audioFormatLabel->setFont(bold);
    QGridLayout* audio = MakeGrid(m_audioPage);
    AddRow(audio, 0, 0, audioFormatLabel, m_audioFormatBox);
    AddRow(audio, 1, 0,
           MakeLabel(m_audioPage, "Label10", QStringLiteral("Encoder:"), m_audioEncoderBox),
           m_audioEncoderBox);
    AddRow(audio, 2, 0, MakeLabel(m_audioPage, "Label11", QStringLiteral("Channel:"), m_channelBox),
           m_channelBox);
    AddRow(audio, 0, 1,
           MakeLabel(m_audioPage, "Label12", QStringLiteral("Sample rate:"), m_sampleRateBox),
           m_sampleRateBox);
    AddRow(audio, 1, 1,
           MakeLabel(m_audioPage, "Label13", QStringLiteral("Bit rate:"), m_audioBitrateBox),
           m_audioBitrateBox);
    m_loudnessBox = MakeBox(m_audioPage, "cb_Loudness", Loudness::Choices());
    // Its entries are longer than the other boxes': it takes the width they need.
    m_loudnessBox->setMinimumWidth(BoxWidth);
    m_loudnessBox->setMaximumWidth(QWIDGETSIZE_MAX);
    m_loudnessBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AddRow(audio, 2, 1,
           MakeLabel(m_audioPage, "lbl_Loudness", QStringLiteral("Loudness:"), m_loudnessBox),
           m_loudnessBox);
    // The sound boxes stay open while extraction copies: converted videos still use them.
    m_copyNote = new QLabel(QStringLiteral("Extracted audio is copied as it is: channel, sample "
                                           "rate and bit rate apply to converted videos only."),
                            m_audioPage);
    m_copyNote->setObjectName(QStringLiteral("lbl_CopyNote"));
    m_copyNote->setWordWrap(true);
    m_copyNote->setHidden(true);
    // The note spans rows 0 to 2 in the stretching column 5, to the right of both columns of
    // boxes.
    audio->addWidget(m_copyNote, 0, 5, 3, 1, Qt::AlignTop);

    // " CPU usage "
    m_threadsBox = MakeBox(m_cpuPage, "cb_Threads", Catalogue::Threads());
    m_priorityBox =
        MakeBox(m_cpuPage, "cb_CPUUsage", Catalogue::Priorities(), Catalogue::InitialPriority);
    QGridLayout* cpu = MakeGrid(m_cpuPage);
    AddRow(cpu, 0, 0, MakeLabel(m_cpuPage, "Label14", QStringLiteral("Threads:"), m_threadsBox),
           m_threadsBox);
    AddRow(cpu, 1, 0, MakeLabel(m_cpuPage, "Label15", QStringLiteral("Priority:"), m_priorityBox),
           m_priorityBox);
    m_computersEdit = new QLineEdit(m_cpuPage);
    m_computersEdit->setObjectName(QStringLiteral("txt_Hosts"));
    m_computersEdit->setPlaceholderText(QStringLiteral("(this computer only)"));
    m_computersButton = new QPushButton(QStringLiteral("..."), m_cpuPage);
    m_computersButton->setObjectName(QStringLiteral("btn_Hosts"));
    m_computersButton->setFixedWidth(CustomButtonWidth);
    m_computersButton->setToolTip(QStringLiteral("Choose a file of ssh logins"));
    // The row has no parent; addLayout below takes it into the grid.
    auto* hostsRow = new QHBoxLayout;
    hostsRow->addWidget(m_computersEdit, 1);
    hostsRow->addWidget(m_computersButton);
    cpu->addWidget(MakeLabel(m_cpuPage, "Label16", QStringLiteral("Computers:"), m_computersEdit),
                   2, 0);
    // The computers row spans columns 1 to 5, wider than the boxes above it.
    cpu->addLayout(hostsRow, 2, 1, 1, 5);
    // Picking fills the edit only when a file is chosen; see PickComputersFile.
    connect(m_computersButton, &QPushButton::clicked, this, &SettingsPanel::PickComputersFile);

    // activated fires only on the user's picks, never on positions set by the program.
    connect(m_typeBox, &QComboBox::activated, this, &SettingsPanel::FillFormats);
    // Only the user's container picks refill the encoders; Apply and ApplyProfile call
    // FillEncoders themselves.
    connect(m_videoFormatBox, &QComboBox::activated, this, &SettingsPanel::FillEncoders);
    // Positions the program sets without a signal (loading the settings) call it themselves.
    connect(m_audioFormatBox, &QComboBox::currentIndexChanged, this,
            &SettingsPanel::AudioFormatChanged);
    // The profile is applied only on a click, never when the type or format changes.
    connect(m_applyButton, &QPushButton::clicked, this, &SettingsPanel::ApplyProfile);
    connect(m_customSizeButton, &QPushButton::clicked, this, &SettingsPanel::AskCustomFrameSize);

    // The window is usable before the stored settings arrive; loading them runs both
    // fills again for the stored positions.
    FillFormats();
    FillEncoders();
}

void SettingsPanel::CreateOutputPage() {
    auto* grid = new QGridLayout(m_outputPage);
    m_askFolderButton = new QRadioButton(QStringLiteral("Specify output path"), m_outputPage);
    m_askFolderButton->setObjectName(QStringLiteral("chk_Specify"));
    m_besideSourceButton = new QRadioButton(QStringLiteral("Use original path"), m_outputPage);
    m_besideSourceButton->setObjectName(QStringLiteral("chk_Original"));
    m_typedPathButton = new QRadioButton(QStringLiteral("Use following path:"), m_outputPage);
    m_typedPathButton->setObjectName(QStringLiteral("chk_Path"));
    m_typedPathEdit = new QLineEdit(m_outputPage);
    m_typedPathEdit->setObjectName(QStringLiteral("txt_Path"));
    m_browseButton = new QPushButton(QStringLiteral("..."), m_outputPage);
    m_browseButton->setObjectName(QStringLiteral("btn_Browse"));
    // The browse button is fixed at 32 pixels, wider than the other "..." buttons.
    m_browseButton->setFixedWidth(32);
    grid->addWidget(m_askFolderButton, 0, 0, 1, 2);
    grid->addWidget(m_besideSourceButton, 1, 0, 1, 2);
    grid->addWidget(m_typedPathButton, 2, 0, 1, 2);
    grid->addWidget(m_typedPathEdit, 3, 0);
    grid->addWidget(m_browseButton, 3, 1);
    m_keepDatesBox =
        new QCheckBox(QStringLiteral("Give converted files the source's date"), m_outputPage);
    m_keepDatesBox->setObjectName(QStringLiteral("chk_KeepDates"));
    // Keeping dates starts on; keeping tracks starts off.
    m_keepDatesBox->setChecked(true);
    m_keepTracksBox = new QCheckBox(
        QStringLiteral("Keep every audio track and subtitle the format can hold"), m_outputPage);
    m_keepTracksBox->setObjectName(QStringLiteral("chk_KeepTracks"));
    grid->addWidget(m_keepDatesBox, 4, 0, 1, 2);
    grid->addWidget(m_keepTracksBox, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    m_askFolderButton->setChecked(true);
    // The initial enabled state is set by hand, because the toggled connections below do not exist
    // yet.
    m_typedPathEdit->setEnabled(false);
    m_browseButton->setEnabled(false);
    for (QRadioButton* button : {m_askFolderButton, m_besideSourceButton, m_typedPathButton})
        connect(button, &QRadioButton::toggled, this, [this](bool) { OutputChoiceChanged(); });
    // PickOutputFolder fills the path only with an existing folder.
    connect(m_browseButton, &QPushButton::clicked, this, &SettingsPanel::PickOutputFolder);
}

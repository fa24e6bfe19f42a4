/*
 * Runs the burn disc window, a modal dialog that works in steps once it is shown. It finds the
 * drives, reads the disc in the chosen one and shows its speeds and fill. It then burns the listed
 * files and may verify them, or it erases the disc. Each long step runs inside a modal step window
 * (reading, burning, erasing, verifying) that drives the shared burner. The burner's events come
 * back here and reach m_burningDialog or m_erasingDialog, which point at a step window only while
 * its exec() runs. FlowGuard marks each flow so Esc cannot close the window mid-step, and
 * m_burning and m_erasing keep stray burner events out of the other flow.
 */
#include "burn/BurnWindow.h"

#include "burn/BurnFlow.h"
#include "burn/BurnTexts.h"
#include "burn/BurningDialog.h"
#include "burn/DiscReadingDialog.h"
#include "burn/DiscVerifier.h"
#include "burn/ErasingDialog.h"
#include "burn/VerifyingDialog.h"
#include "common/EndAnnouncement.h"
#include "common/LogPane.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"
#include "platform/TaskbarProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr int ClientWidth = 418;
constexpr int ClientHeight = 423;
constexpr int BottomBarHeight = 55;
constexpr int DeviceListWidth = 305;
constexpr int SpeedListWidth = 70;
constexpr int StartDelayMs = 10;
constexpr int ProgressMaximum = 100;
constexpr int DiscFillMaximum = 1000; // the bar counts in thousandths of the disc

// Marks a flow of the window as running for as long as it lives.
class FlowGuard {
public:
    // Restores the earlier value rather than false, so a guard made while another is alive leaves
    // the outer flow marked as running until that outer guard ends.
    explicit FlowGuard(bool& running) : m_running(running), m_was(running) { m_running = true; }
    ~FlowGuard() { m_running = m_was; }
    FlowGuard(const FlowGuard&) = delete;
    FlowGuard& operator=(const FlowGuard&) = delete;

private:
    bool& m_running;
    bool m_was;
};
} // namespace

// Builds the fixed-size layout with eject and verify checked, connects the controls and the
// burner's four events, and sets the burner's write options; nothing is read from the drives until
// the window is shown.
BurnWindow::BurnWindow(QWidget* parent, const FileListModel& files, BurnServices services,
                       std::unique_ptr<DiscBurner> burner)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_files(files),
      m_services(std::move(services)), m_burner(std::move(burner)) {
    setObjectName(QStringLiteral("frm_Burn"));
    setWindowTitle(QStringLiteral("Burn Disc"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    auto* nameBox = new QGroupBox(QStringLiteral(" Disc name "), this);
    nameBox->setObjectName(QStringLiteral("GroupBox2"));
    m_labelEdit = new QLineEdit(QStringLiteral("My Videos"), nameBox);
    m_labelEdit->setObjectName(QStringLiteral("txt_Label"));
    auto* nameRow = new QHBoxLayout(nameBox);
    nameRow->addWidget(m_labelEdit);

    auto* recorderBox = new QGroupBox(QStringLiteral(" Disc recorder "), this);
    recorderBox->setObjectName(QStringLiteral("GroupBox1"));
    m_driveBox = new QComboBox(recorderBox);
    m_driveBox->setObjectName(QStringLiteral("cb_Device_Burn"));
    m_driveBox->setFixedWidth(DeviceListWidth);
    // Lets sizeHint follow the longest entry, which FitDriveList reads to widen the list past its
    // fixed starting width.
    m_driveBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_speedBox = new QComboBox(recorderBox);
    m_speedBox->setObjectName(QStringLiteral("cb_WriteSpeed"));
    m_speedBox->setFixedWidth(SpeedListWidth);
    m_spaceBar = new QProgressBar(recorderBox);
    m_spaceBar->setObjectName(QStringLiteral("prg_DiscSpace"));
    m_spaceBar->setRange(0, DiscFillMaximum);
    m_spaceBar->setValue(0);
    // The bar stays blank and disabled until ShowDiscSpace has a disc reading to show.
    m_spaceBar->setFormat(QString());
    m_spaceBar->setAlignment(Qt::AlignCenter);
    m_spaceBar->setEnabled(false);
    m_ejectBox = new QCheckBox(QStringLiteral("Eject disc after burn"), recorderBox);
    m_ejectBox->setObjectName(QStringLiteral("chk_Eject"));
    m_ejectBox->setChecked(true);
    m_verifyBox = new QCheckBox(BurnText::VerifyData, recorderBox);
    m_verifyBox->setObjectName(QStringLiteral("chk_Verify"));
    m_verifyBox->setChecked(true);
    auto* recorder = new QVBoxLayout(recorderBox);
    auto* driveRow = new QHBoxLayout();
    driveRow->addWidget(m_driveBox);
    driveRow->addWidget(m_speedBox);
    driveRow->addStretch(1);
    recorder->addLayout(driveRow);
    recorder->addWidget(m_spaceBar);
    recorder->addWidget(m_ejectBox);
    recorder->addWidget(m_verifyBox);

    m_logPane = new LogPane(this);
    m_logPane->setObjectName(QStringLiteral("log_Main"));

    auto* buttonBar = new QWidget(this);
    buttonBar->setObjectName(QStringLiteral("Panel2"));
    buttonBar->setFixedHeight(BottomBarHeight);
    m_burnButton = new QPushButton(QStringLiteral("Burn"), buttonBar);
    m_burnButton->setObjectName(QStringLiteral("btn_Burn"));
    m_burnButton->setDefault(true);
    m_eraseButton = new QPushButton(QStringLiteral("Erase"), buttonBar);
    m_eraseButton->setObjectName(QStringLiteral("btn_Erase_Burn"));
    // Without auto-default, focusing Erase or Close does not hand Enter to them; Enter stays with
    // Burn.
    m_eraseButton->setAutoDefault(false);
    m_closeButton = new QPushButton(QStringLiteral("Close"), buttonBar);
    m_closeButton->setObjectName(QStringLiteral("Button1"));
    m_closeButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(buttonBar);
    buttons->addStretch(1);
    buttons->addWidget(m_burnButton);
    buttons->addWidget(m_eraseButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(nameBox);
    layout->addWidget(recorderBox);
    layout->addWidget(m_logPane, 1);
    layout->addWidget(buttonBar);

    // The handler stops the timer before InitDevices, so the drive search runs once per show,
    // shortly after showEvent has returned.
    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        m_startTimer.stop();
        InitDevices();
    });
    // Only the user's choices count as changes; filling the lists does not.
    connect(m_driveBox, &QComboBox::activated, this, &BurnWindow::DriveChosen);
    connect(m_speedBox, &QComboBox::activated, this, &BurnWindow::SpeedChosen);
    connect(m_burnButton, &QPushButton::clicked, this, &BurnWindow::Burn);
    connect(m_eraseButton, &QPushButton::clicked, this, &BurnWindow::Erase);
    connect(m_closeButton, &QPushButton::clicked, this, &BurnWindow::CloseClicked);

    // The burner's settings at design.
    m_burner->Options.WriteMethod = wmDefault;
    m_burner->Options.Switches = osFinalize | osUnderrunProtection | osEjectAfterBurn;
    m_burner->Options.CacheSize = 16777216;
    m_burner->Options.Copies = 0;
    m_burner->ISOInfo.ApplicationIdentifier = QStringLiteral("Velmora Video Converter");
    // The burner's events arrive here; each handler checks which flow and which step window are
    // current before acting.
    connect(m_burner.get(), &DiscBurner::OnProcess, this, &BurnWindow::BurnerProcess);
    connect(m_burner.get(), &DiscBurner::OnFinalize, this, &BurnWindow::BurnerFinalize);
    connect(m_burner.get(), &DiscBurner::OnBurnDone, this, &BurnWindow::BurnerBurnDone);
    connect(m_burner.get(), &DiscBurner::OnEraseDone, this, &BurnWindow::BurnerEraseDone);

    const QFont iconFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setFont(iconFont);
    m_logPane->setFont(iconFont);
    m_logPane->UseDarkColors(m_services.logTheme.dark, m_services.logTheme.text);
}

// Freeing the burner deactivates it and ends whatever it still runs.
BurnWindow::~BurnWindow() = default;

void BurnWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show starts the drive search afresh through the start timer.
    m_startTimer.start();
}

// While a flow's guard is alive Esc does nothing, so no step window is left running over a closed
// window; otherwise the burner's project is cleared before closing.
void BurnWindow::reject() {
    if (m_flowRunning)
        return;
    m_burner->ClearAll();
    QDialog::reject();
}

// Every way of ending the dialog passes here, so the taskbar's error mark, progress and visibility
// are reset even after a failed burn.
void BurnWindow::done(int result) {
    if (m_services.taskbar) {
        m_services.taskbar->SetError(false);
        m_services.taskbar->SetProgress(0, ProgressMaximum);
        m_services.taskbar->SetVisible(false);
    }
    QDialog::done(result);
}

void BurnWindow::SetTaskbarProgress(int position) {
    if (m_services.taskbar)
        m_services.taskbar->SetProgress(position, ProgressMaximum);
}

void BurnWindow::AddLog(const QString& text, LogColor color) {
    m_logPane->AddLine(text, color);
    // Paints the line while the burner works; clicks wait for the flow's next idle moment.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The burner numbers devices from 1, so the selected row is passed plus one; during the first
// drive search the list is still empty and -1 becomes 0. Only a disc read updates m_noDisc.
void BurnWindow::ReadDisc(bool drives) {
    DiscReadingDialog reading(this, *m_burner,
                              drives ? DiscReadingDialog::Reading::Drives
                                     : DiscReadingDialog::Reading::Disc,
                              m_driveBox->currentIndex() + 1);
    reading.exec();
    if (!drives)
        m_noDisc = reading.NoDisc();
}

void BurnWindow::InitDevices() {
    {
        // This guard ends before the no-drive check, so the reject() below is not ignored as if a
        // flow were running.
        const FlowGuard running(m_flowRunning);
        AddLog(BurnText::Initialization);
        ReadDisc(true);
    }
    // With no drives, the message names the drives this user may not open when the burner reports
    // any, else it gives the general text; the window then closes.
    if (m_burner->DeviceCount() == 0) {
        const QStringList denied = m_burner->DeniedDrives();
        m_services.messageBoxes->Show(
            this, denied.isEmpty() ? BurnText::NoDrive : NoDriveAccessText(denied),
            BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        reject();
        return;
    }
    const FlowGuard running(m_flowRunning);
    AddLog(BurnText::DevicesFound);
    m_driveBox->clear();
    // Each row shows the device name with vendor and product and carries the same text as its
    // tooltip; the log gets only the device name.
    for (int device = 1; device <= m_burner->DeviceCount(); ++device) {
        m_burner->GetDeviceInfo(device);
        const TDeviceInfo info = m_burner->DeviceInfo(device);
        const QString name = m_burner->Devices(device) + QStringLiteral(": ") + info.VendorID +
                             QLatin1Char(' ') + info.ProductID;
        m_driveBox->addItem(name);
        m_driveBox->setItemData(m_driveBox->count() - 1, name, Qt::ToolTipRole);
        AddLog(m_burner->Devices(device));
    }
    m_driveBox->setCurrentIndex(0);
    // Must run before ShowDrive, which compares the selected name with the text room computed
    // here.
    FitDriveList();
    ReadDisc(false);
    ShowDrive();
    AddLog(QString());
}

void BurnWindow::FitDriveList() {
    const QFontMetrics metrics = m_driveBox->fontMetrics();
    int widestText = 0;
    for (int i = 0; i < m_driveBox->count(); ++i)
        widestText = qMax(widestText, metrics.horizontalAdvance(m_driveBox->itemText(i)));
    // The list sizes itself to its longest entry; what it needs beside the text stays.
    const int wanted = qMax(DeviceListWidth, m_driveBox->sizeHint().width());
    // The arrow and padding around the text, taken from the hint so the computed room counts text
    // only.
    const int besideText = m_driveBox->sizeHint().width() - widestText;
    // The fixed part of the window beside the list: 418 - 305 = 113 pixels.
    const int besideList = ClientWidth - DeviceListWidth;
    int boxWidth = wanted;
    const QScreen* screen = this->screen();
    const int frame = frameGeometry().width() - geometry().width();
    // The list may not push the window past the screen's usable width. A hint of 400 wants a
    // 513-wide window; on a 480-wide screen with a 10-pixel frame the bound is 480 - 10 - 113 =
    // 357, so the list gets 357 and the window 470.
    if (screen)
        boxWidth = qBound(DeviceListWidth, wanted,
                          screen->availableGeometry().width() - frame - besideList);
    // The pixels left for text, which ShowDrive uses to decide whether the selected name is cut.
    m_driveTextRoom = boxWidth - besideText;
    m_driveBox->setFixedWidth(boxWidth);
    const int windowWidth = besideList + boxWidth;
    // Same width as before: nothing to resize or move.
    if (windowWidth == width())
        return;
    setFixedSize(windowWidth, ClientHeight);
    if (!screen)
        return;
    // Grown to the right, the window might now reach past the screen's edge.
    const QRect available = screen->availableGeometry();
    // The outer right edge is the frame's left plus the new width plus the frame borders, minus
    // one. Anything past the usable area's right edge is the overhang, and the window moves left
    // by that amount but never past the left edge.
    const int overhang = frameGeometry().x() + windowWidth + frame - 1 - available.right();
    if (overhang > 0)
        move(qMax(available.left(), x() - overhang), y());
}

void BurnWindow::DriveChosen() {
    {
        // Only the disc read is guarded as a flow; showing its result runs after the guard ends.
        const FlowGuard running(m_flowRunning);
        ReadDisc(false);
    }
    ShowDrive();
}

void BurnWindow::ShowDrive() {
    // Speeds come from the burner's last reading of this drive and disc; the returned unit is kept
    // so SpeedChosen can convert a later choice.
    const SpeedChoices choices = FillSpeedList(*m_burner, m_driveBox->currentIndex(), m_noDisc);
    m_speedUnit = choices.speedUnit;
    {
        const QSignalBlocker quiet(m_speedBox);
        // Repainting is held off while the list is rebuilt, and the blocker keeps its signals
        // quiet meanwhile.
        m_speedBox->setUpdatesEnabled(false);
        m_speedBox->clear();
        m_speedBox->addItems(choices.items);
        if (m_speedBox->count() > 0)
            m_speedBox->setCurrentIndex(0);
        // An image file has no speed to choose...
        m_speedBox->setEnabled(m_speedBox->count() > 0);
        m_speedBox->setUpdatesEnabled(true);
    }
    // ...and nothing to eject.
    m_ejectBox->setVisible(m_burner->MediumInformation().MediumTypeCode != mtcImageFile);
    const QString name = m_driveBox->currentText();
    // The tooltip shows the full name only when it is wider than the text room FitDriveList left.
    const bool cut = m_driveBox->fontMetrics().horizontalAdvance(name) > m_driveTextRoom;
    m_driveBox->setToolTip(cut ? name : QString());
    ShowDiscSpace();
}

// One source per model row, in the model's order, with the row's caption and path.
QList<BurnSource> BurnWindow::ListedFiles() const {
    QList<BurnSource> files;
    for (const FileRow& row : m_files.rows())
        files.append({row.caption, row.path()});
    return files;
}

void BurnWindow::ShowDiscSpace() {
    // The listed files' total size is set against the space the burner knows for this disc; the
    // permille result fits the bar's 0 to 1000 range.
    const DiscFill fill = DiscFillOf(BurnBytes(ListedFiles()), KnownDiscSpace(*m_burner));
    m_spaceBar->setValue(fill.permille);
    m_spaceBar->setFormat(fill.text);
    m_spaceBar->setEnabled(fill.known);
    QPalette colors; // none of its own: the window's
    // An over-full disc gets a red highlight on a copy of the bar's palette; any other state sets
    // an empty palette, which also drops an earlier red.
    if (fill.over) {
        colors = m_spaceBar->palette();
        colors.setColor(QPalette::Highlight, Qt::red);
    }
    m_spaceBar->setPalette(colors);
}

bool BurnWindow::EjectChosen() const {
    // Uses isHidden, not isVisible, so the answer does not depend on whether the window itself is
    // showing.
    return m_ejectBox->isChecked() && !m_ejectBox->isHidden();
}

void BurnWindow::SpeedChosen() {
    QStringList items;
    for (int i = 0; i < m_speedBox->count(); ++i)
        items.append(m_speedBox->itemText(i));
    // The chosen text is converted with the unit of the drive and medium last shown.
    m_burner->SetBurnSpeed(ChosenSpeed(items, m_speedBox->currentIndex(), m_speedUnit));
}

void BurnWindow::Burn() {
    const FlowGuard running(m_flowRunning);
    MessageBoxes* boxes = m_services.messageBoxes;
    // The disc is re-read because it may have changed since the drive was chosen, and the fill bar
    // is refreshed from that reading.
    ReadDisc(false);
    ShowDiscSpace();
    // Cleared before any early return, so no progress event reaches a step window before a burn
    // really starts.
    m_burning = false;
    if (!DiscInserted(*m_burner)) {
        boxes->Show(this, BurnText::NoDisc, BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        return;
    }

    BurnRequest request;
    request.files = ListedFiles();
    request.volumeLabel = m_labelEdit->text();
    // The verify choice is fixed here; changes to the box during the burn do not count.
    m_verifyBurn = m_verifyBox->isChecked();
    m_burnSucceeded = false;
    // A verified disc is ejected once it has been read back.
    request.eject = EjectChosen() && !m_verifyBurn;
    // Builds the burner's project from the rows, logging as it goes, and asks whether to go on
    // when files were refused; false ends the flow with nothing burned.
    const bool ready = BuildBurnProject(
        *m_burner, request, [this](const QString& text, LogColor color) { AddLog(text, color); },
        [this, boxes] {
            return boxes->AskYesNo(this, BurnText::ContinueQuestion, BurnText::WarningCaption,
                                   MessageBoxes::Icon::Warning);
        });
    if (!ready)
        return;

    // Each burn starts the taskbar from zero without an error mark.
    if (m_services.taskbar) {
        m_services.taskbar->SetError(false);
        m_services.taskbar->SetProgress(0, ProgressMaximum);
        m_services.taskbar->SetVisible(true);
    }
    m_burning = true;
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::BurningDisc, LogColor::Green);

    {
        BurningDialog burning(this, *m_burner,
                              [this](const QString& errorText) { BurnerBurnDone(errorText); });
        // The pointer is valid only while exec runs, and the burner's handlers test it. The
        // closing scope destroys the dialog before any verification starts.
        m_burningDialog = &burning;
        burning.exec();
        m_burningDialog = nullptr;
    }
    // m_burnSucceeded is set only by BurnerBurnDone on success, so a failed or aborted burn is
    // never verified.
    if (m_verifyBurn && m_burnSucceeded)
        VerifyDisc();
}

void BurnWindow::VerifyDisc() {
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::VerifyingDisc, LogColor::Green);
    SetTaskbarProgress(0);
    QList<VerifySource> sources;
    // Each file in the burner's project is compared by its source path with its name on the disc.
    for (const TDataFile& file : m_burner->DataProjectFiles())
        sources.append({file.SourcePath, file.DiscName});
    DiscBurner* burner = m_burner.get();
    // The reader captures the burner, not the window; the window owns the burner, which outlives
    // this local verifier.
    DiscVerifier verifier(
        [burner](qint64 offset, char* bytes, qint64 size, QString* error) {
            return burner->ReadDisc(offset, bytes, size, error);
        },
        sources);
    connect(&verifier, &DiscVerifier::FileChecked, this, [this](const FileVerdict& verdict) {
        // An empty difference means the file matched; the line reuses the reason-then-path format
        // with Verified as the reason.
        const bool same = verdict.difference.isEmpty();
        AddLog(RefusedFileLine(same ? BurnText::Verified : verdict.difference, verdict.path),
               same ? LogColor::Green : LogColor::Red);
    });
    connect(&verifier, &DiscVerifier::Progress, this, [this](const VerifyProgress& progress) {
        // A zero total leaves the taskbar as it is rather than divide by zero; otherwise the
        // fraction is scaled before dividing, so 3 of 4 bytes done gives 75.
        if (progress.bytesTotal > 0)
            SetTaskbarProgress(
                static_cast<int>(ProgressMaximum * progress.bytesDone / progress.bytesTotal));
    });
    VerifySummary summary;
    // The summary is captured by reference; the verifier and its connections end before summary
    // goes out of scope.
    connect(&verifier, &DiscVerifier::Finished, this,
            [&summary](const VerifySummary& result) { summary = result; });

    {
        VerifyingDialog verifying(this, verifier);
        verifying.exec();
    }

    SetTaskbarProgress(ProgressMaximum);
    QString end;
    // Cancellation outranks a read error, which outranks the per-file counts.
    if (summary.cancelled)
        end = BurnText::VerifyCancelled;
    else if (!summary.error.isEmpty())
        end = QStringLiteral("Verification failed: ") + summary.error;
    else
        end = VerifyEndLine(summary.files, summary.failed);
    AddLog(TimeStamp(QTime::currentTime()) + end,
           summary.Passed() ? LogColor::Green : LogColor::Red);
    // Passed() alone picks the log colour, the sound and the notification text.
    if (summary.Passed())
        m_services.messageBoxes->Beep();
    else
        SignalFailure();
    // The eject that Burn held back happens here, whether or not the verification passed.
    if (EjectChosen())
        m_burner->EjectDisc();
    AnnounceEnd(this, m_services.notifications,
                summary.Passed() ? BurnText::BurnedAndVerified : BurnText::NotVerified + end);
    AddLog(QString());
}

void BurnWindow::SignalFailure() {
    if (m_services.taskbar)
        m_services.taskbar->SetError(true);
    m_services.messageBoxes->ErrorBeep();
}

void BurnWindow::Erase() {
    const FlowGuard running(m_flowRunning);
    MessageBoxes* boxes = m_services.messageBoxes;
    // Asks before touching the disc; a refusal ends the flow without reading the drive.
    if (!boxes->AskYesNo(this, BurnText::EraseQuestion, BurnText::WarningCaption,
                         MessageBoxes::Icon::Warning))
        return;
    ReadDisc(false);
    ShowDiscSpace();
    if (!DiscInserted(*m_burner)) {
        boxes->Show(this, BurnText::NoDisc, BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        return;
    }
    // Set only after both checks pass, so the early returns need no reset; while it is set, burn
    // events are ignored.
    m_erasing = true;
    // BurnerEraseDone fills this during the erase; an empty value at the end means success.
    m_eraseError.clear();
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::ErasingDisc, LogColor::Green);

    {
        ErasingDialog erasing(this, *m_burner,
                              [this](const QString& errorText) { BurnerEraseDone(errorText); });
        m_erasingDialog = &erasing;
        erasing.exec();
        m_erasingDialog = nullptr;
    }

    // A failure logs the header and the reason as two red lines.
    if (!m_eraseError.isEmpty()) {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Failure, LogColor::Red);
        AddLog(TimeStamp(QTime::currentTime()) + m_eraseError, LogColor::Red);
        boxes->ErrorBeep();
    } else {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Success, LogColor::Green);
        boxes->Beep();
    }
    AnnounceEnd(this, m_services.notifications,
                m_eraseError.isEmpty() ? BurnText::Erased : BurnText::EraseFailed + m_eraseError);
    m_erasing = false;
    AddLog(QString());
}

void BurnWindow::CloseClicked() {
    m_burner->ClearAll();
    close();
}

void BurnWindow::BurnerProcess(float percent, float /*deviceBuffer*/, float /*cache*/,
                               double bytesWritten, double imageSize) {
    // Dropped during an erase, once the track is being closed (m_burning is then false), and when
    // no burning window is open.
    if (m_erasing || !m_burning || !m_burningDialog)
        return;
    // The taskbar gets the same clamped percentage that the burning window shows.
    SetTaskbarProgress(m_burningDialog->ShowProgress(percent, bytesWritten, imageSize));
}

void BurnWindow::BurnerFinalize() {
    // From here on, progress events are ignored, so the closing state's 100% is not overwritten.
    m_burning = false;
    if (!m_burningDialog)
        return;
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::ClosingTrack, LogColor::Green);
    m_burningDialog->ShowClosing();
}

void BurnWindow::BurnerBurnDone(const QString& errorText) {
    // An erase reports through BurnerEraseDone, so a burn-done event during an erase is ignored.
    if (m_erasing)
        return;
    if (m_burningDialog)
        m_burningDialog->EndStep();
    SetTaskbarProgress(ProgressMaximum);
    // Also reached through the burning window's callback when the burn cannot start.
    if (!errorText.isEmpty()) {
        AddLog(TimeStamp(QTime::currentTime()) + errorText, LogColor::Red);
        SignalFailure();
    } else {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Success, LogColor::Green);
        m_burnSucceeded = true;
        // The verification that follows has the last word and sound.
        if (m_verifyBurn)
            return;
        m_services.messageBoxes->Beep();
    }
    // The burning window is the one being watched while it shows.
    AnnounceEnd(m_burningDialog ? static_cast<QWidget*>(m_burningDialog) : this,
                m_services.notifications,
                errorText.isEmpty() ? BurnText::Burned : BurnText::BurnFailed + errorText);
    AddLog(QString());
}

// Only records the outcome; Erase logs and announces it after its step window closes.
void BurnWindow::BurnerEraseDone(const QString& errorText) {
    if (m_erasingDialog)
        m_erasingDialog->EndStep();
    m_eraseError = errorText;
}

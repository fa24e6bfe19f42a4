/*
 * The burn window: lists the drives and their speeds, builds a project from the main window's file
 * list, and runs the burn, verify and erase flows. Each flow opens a modal step window whose exec
 * blocks while the burner's events arrive in the slots below. The globals and frm_ pointers tell
 * those slots which flow and which window are live. m_flowRunning, held by a FlowGuard, keeps
 * reject from closing the window mid-flow.
 */
#include "burn/unit_Burn.h"

#include "app/unit_Main.h"
#include "burn/BurnFlow.h"
#include "burn/BurnTexts.h"
#include "burn/DiscVerifier.h"
#include "burn/SpeedList.h"
#include "burn/unit_BurnProcess.h"
#include "burn/unit_Erase.h"
#include "burn/unit_Read.h"
#include "burn/unit_Verify.h"
#include "common/EndAnnouncement.h"
#include "common/LogPane.h"
#include "common/LogTheme.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"
#include "platform/LibburnBurner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

Tfrm_Burn* frm_Burn = nullptr;
// Set once a burn has been handed to the burning window and cleared at finalize or at the next
// Burn click; progress events count only while it is set.
bool bool_Burning = false;
// Set for the erase flow, during which burn progress and burn-done events are ignored.
bool bool_Erasing = false;
// Written by the erase-done event and read once the erasing window has closed; empty means
// success.
QString str_EraseError;
// The unit of the current speed list, kept from the drive change for the speed choice.
int int_SpeedUnit = DvdSpeedUnit;

namespace {
constexpr int ClientWidth = 418;
constexpr int ClientHeight = 423;
constexpr int BottomBarHeight = 55;
constexpr int DeviceListWidth = 305;
constexpr int SpeedListWidth = 70;
constexpr int StartDelayMs = 10;
constexpr int ProgressMaximum = 100;

// Marks a flow of the window as running for as long as it lives.
class FlowGuard {
public:
    // Restores the earlier value instead of false, so a guard inside another leaves the outer flow
    // marked as running.
    explicit FlowGuard(bool& running) : m_running(running), m_was(running) { m_running = true; }
    ~FlowGuard() { m_running = m_was; }
    FlowGuard(const FlowGuard&) = delete;
    FlowGuard& operator=(const FlowGuard&) = delete;

private:
    bool& m_running;
    bool m_was;
};
} // namespace

Tfrm_Burn::Tfrm_Burn(Tfrm_Main* owner, std::unique_ptr<DiscBurner> burner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Burner(std::move(burner)),
      m_main(owner) {
    setObjectName(QStringLiteral("frm_Burn"));
    setWindowTitle(QStringLiteral("Burn Disc"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    GroupBox2 = new QGroupBox(QStringLiteral(" Disc name "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    txt_Label = new QLineEdit(QStringLiteral("My Videos"), GroupBox2);
    txt_Label->setObjectName(QStringLiteral("txt_Label"));
    auto* nameRow = new QHBoxLayout(GroupBox2);
    nameRow->addWidget(txt_Label);

    GroupBox1 = new QGroupBox(QStringLiteral(" Disc recorder "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    cb_Device_Burn = new QComboBox(GroupBox1);
    cb_Device_Burn->setObjectName(QStringLiteral("cb_Device_Burn"));
    cb_Device_Burn->setFixedWidth(DeviceListWidth);
    cb_WriteSpeed = new QComboBox(GroupBox1);
    cb_WriteSpeed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    cb_WriteSpeed->setFixedWidth(SpeedListWidth);
    chk_Eject = new QCheckBox(QStringLiteral("Eject disc after burn"), GroupBox1);
    chk_Eject->setObjectName(QStringLiteral("chk_Eject"));
    chk_Eject->setChecked(true);
    chk_Verify = new QCheckBox(BurnText::VerifyData, GroupBox1);
    chk_Verify->setObjectName(QStringLiteral("chk_Verify"));
    chk_Verify->setChecked(true);
    auto* recorder = new QVBoxLayout(GroupBox1);
    auto* driveRow = new QHBoxLayout();
    driveRow->addWidget(cb_Device_Burn);
    driveRow->addWidget(cb_WriteSpeed);
    driveRow->addStretch(1);
    recorder->addLayout(driveRow);
    recorder->addWidget(chk_Eject);
    recorder->addWidget(chk_Verify);

    log_Main = new LogPane(this);
    log_Main->setObjectName(QStringLiteral("log_Main"));

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(BottomBarHeight);
    btn_Burn = new QPushButton(QStringLiteral("Burn"), Panel2);
    btn_Burn->setObjectName(QStringLiteral("btn_Burn"));
    btn_Burn->setDefault(true);
    btn_Erase_Burn = new QPushButton(QStringLiteral("Erase"), Panel2);
    btn_Erase_Burn->setObjectName(QStringLiteral("btn_Erase_Burn"));
    btn_Erase_Burn->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Close"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->addStretch(1);
    buttons->addWidget(btn_Burn);
    buttons->addWidget(btn_Erase_Burn);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox1);
    layout->addWidget(log_Main, 1);
    layout->addWidget(Panel2);

    tmr_Start.setInterval(StartDelayMs);
    // The timer repeats; its slot stops it before filling the drives, so it runs once per show.
    tmr_Start.setSingleShot(false);
    connect(&tmr_Start, &QTimer::timeout, this, &Tfrm_Burn::tmr_StartTimer);
    // Only the user's choices count as changes; filling the lists does not.
    connect(cb_Device_Burn, &QComboBox::activated, this, &Tfrm_Burn::cb_Device_BurnChange);
    connect(cb_WriteSpeed, &QComboBox::activated, this, &Tfrm_Burn::cb_WriteSpeedChange);
    connect(btn_Burn, &QPushButton::clicked, this, &Tfrm_Burn::btn_BurnClick);
    connect(btn_Erase_Burn, &QPushButton::clicked, this, &Tfrm_Burn::btn_Erase_BurnClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Burn::Button1Click);

    // Without a burner handed in, the window makes its own libburn one.
    if (!Burner)
        Burner = CreateLibburnBurner();
    // The burner's settings at design.
    Burner->Options.WriteMethod = wmDefault;
    Burner->Options.Switches = osFinalize | osUnderrunProtection | osEjectAfterBurn;
    // A 16 MiB cache (16 × 1048576 bytes).
    Burner->Options.CacheSize = 16777216;
    Burner->Options.Copies = 0;
    Burner->ISOInfo.ApplicationIdentifier = QStringLiteral("Velmora Video Converter");
    // The burner's events drive the step windows through the slots at the end of this file.
    connect(Burner.get(), &DiscBurner::OnProcess, this, &Tfrm_Burn::BurnerProcess);
    connect(Burner.get(), &DiscBurner::OnFinalize, this, &Tfrm_Burn::BurnerFinalize);
    connect(Burner.get(), &DiscBurner::OnBurnDone, this, &Tfrm_Burn::BurnerBurnDone);
    connect(Burner.get(), &DiscBurner::OnEraseDone, this, &Tfrm_Burn::BurnerEraseDone);

    FormCreate();
}

// Freeing the burner deactivates it and ends whatever it still runs.
Tfrm_Burn::~Tfrm_Burn() = default;

void Tfrm_Burn::FormCreate() {
    const QFont iconFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setFont(iconFont);
    log_Main->setFont(iconFont);
}

void Tfrm_Burn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_Burn::FormShow() {
    tmr_Start.start();
}

void Tfrm_Burn::tmr_StartTimer() {
    tmr_Start.stop();
    InitDevices();
}

void Tfrm_Burn::reject() {
    // Esc and the window's close button are refused while a flow runs; otherwise the burner's
    // project is cleared.
    if (m_flowRunning)
        return;
    Burner->ClearAll();
    QDialog::reject();
}

void Tfrm_Burn::done(int result) {
    // Runs on every way out, so the taskbar progress is reset and hidden even after a failed burn.
    FormClose();
    QDialog::done(result);
}

void Tfrm_Burn::FormClose() {
    if (m_main->prg_Win7) {
        m_main->prg_Win7->SetError(false);
        m_main->prg_Win7->SetProgress(0, ProgressMaximum);
        m_main->prg_Win7->SetVisible(false);
    }
}

void Tfrm_Burn::UseThemeLogColours() {
    const LogTheme theme = CurrentLogTheme();
    log_Main->UseDarkColors(theme.dark, theme.text);
}

void Tfrm_Burn::AddLog(const QString& text, LogColor color) {
    // The colours are applied before each line, so a theme change shows on the next line.
    UseThemeLogColours();
    log_Main->AddLine(text, color);
    // Paints the line while the burner works; clicks wait for the flow's next idle moment.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString Tfrm_Burn::MediumName() const {
    return ::MediumName(Burner->MediumInformation());
}

void Tfrm_Burn::ReadDisc(int process) {
    // exec blocks until the reading is done; the pointer is null again afterwards, so it is only
    // set while a read window lives.
    frm_Read = new Tfrm_Read(this);
    frm_Read->int_Process = process;
    frm_Read->exec();
    delete frm_Read;
    frm_Read = nullptr;
}

void Tfrm_Burn::InitDevices() {
    {
        // The inner scope ends this guard before reject below, which would refuse to close while
        // the flow counts as running.
        const FlowGuard running(m_flowRunning);
        AddLog(BurnText::Initialization);
        ReadDisc(0);
    }
    if (Burner->DeviceCount() == 0) {
        // A non-empty list names drives that exist but could not be opened, which gets its own
        // message.
        const QStringList denied = Burner->DeniedDrives();
        m_main->Services().messageBoxes->Show(
            this, denied.isEmpty() ? BurnText::NoDrive : NoDriveAccessText(denied),
            BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        reject();
        return;
    }
    const FlowGuard running(m_flowRunning);
    AddLog(BurnText::DevicesFound);
    cb_Device_Burn->clear();
    // Drives are numbered from 1, so combo index 0 is drive 1; FillSpeedList adds the 1 back.
    for (int device = 1; device <= Burner->DeviceCount(); ++device) {
        Burner->GetDeviceInfo(device);
        const TDeviceInfo info = Burner->DeviceInfo(device);
        cb_Device_Burn->addItem(Burner->Devices(device) + QStringLiteral(": ") + info.VendorID +
                                QLatin1Char(' ') + info.ProductID);
        AddLog(Burner->Devices(device));
    }
    cb_Device_Burn->setCurrentIndex(0);
    ReadDisc(1);
    // Called directly because the activated signal comes only from the user, not from
    // setCurrentIndex.
    cb_Device_BurnChange();
    AddLog(QString());
}

void Tfrm_Burn::cb_Device_BurnChange() {
    const SpeedChoices choices = FillSpeedList(*Burner, cb_Device_Burn->currentIndex(), sdk_NoDisc);
    int_SpeedUnit = choices.speedUnit;
    // Signals stay blocked and painting stays off while the list is replaced.
    const QSignalBlocker quiet(cb_WriteSpeed);
    cb_WriteSpeed->setUpdatesEnabled(false);
    cb_WriteSpeed->clear();
    cb_WriteSpeed->addItems(choices.items);
    if (cb_WriteSpeed->count() > 0)
        cb_WriteSpeed->setCurrentIndex(0);
    cb_WriteSpeed->setUpdatesEnabled(true);
}

void Tfrm_Burn::cb_WriteSpeedChange() {
    // The items are copied from the combo, which holds exactly the list FillSpeedList built.
    QStringList items;
    for (int i = 0; i < cb_WriteSpeed->count(); ++i)
        items.append(cb_WriteSpeed->itemText(i));
    Burner->SetBurnSpeed(ChosenSpeed(items, cb_WriteSpeed->currentIndex(), int_SpeedUnit));
}

void Tfrm_Burn::btn_BurnClick() {
    const FlowGuard running(m_flowRunning);
    MessageBoxes* boxes = m_main->Services().messageBoxes;
    // The disc is read again because it may have changed since the window opened.
    ReadDisc(1);
    // Cleared before the checks, so progress events from before this burn starts are ignored.
    bool_Burning = false;
    if (!DiscInserted(*Burner)) {
        boxes->Show(this, BurnText::NoDisc, BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        return;
    }

    BurnRequest request;
    for (const FileRow& row : m_main->Files()->rows())
        request.files.append({row.caption, row.path()});
    request.volumeLabel = txt_Label->text();
    m_verifyBurn = chk_Verify->isChecked();
    m_burnSucceeded = false;
    // A verified disc is ejected once it has been read back.
    request.eject = chk_Eject->isChecked() && !m_verifyBurn;
    // BuildBurnProject logs through AddLog and asks the yes/no question through the callback;
    // false stops the flow with nothing burned.
    const bool ready = BuildBurnProject(
        *Burner, request, [this](const QString& text, LogColor color) { AddLog(text, color); },
        [this, boxes] {
            return boxes->AskYesNo(this, BurnText::ContinueQuestion, BurnText::WarningCaption,
                                   MessageBoxes::Icon::Warning);
        });
    if (!ready)
        return;

    if (m_main->prg_Win7) {
        m_main->prg_Win7->SetError(false);
        m_main->prg_Win7->SetProgress(0, ProgressMaximum);
        m_main->prg_Win7->SetVisible(true);
    }
    bool_Burning = true;
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::BurningDisc, LogColor::Green);

    frm_BurnProcess = new Tfrm_BurnProcess(this);
    // The burner's process, finalize and done events update this window through frm_BurnProcess
    // while exec blocks.
    frm_BurnProcess->exec();
    delete frm_BurnProcess;
    frm_BurnProcess = nullptr;
    // m_burnSucceeded is set only by an error-free done event, so a failed or cancelled burn is
    // not verified.
    if (m_verifyBurn && m_burnSucceeded)
        VerifyDisc();
}

void Tfrm_Burn::VerifyDisc() {
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::VerifyingDisc, LogColor::Green);
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetProgress(0, ProgressMaximum);
    QList<VerifySource> sources;
    // Each file is compared under the name the project gave it on the disc.
    for (const TDataFile& file : Burner->DataProjectFiles())
        sources.append({file.SourcePath, file.DiscName});
    DiscBurner* burner = Burner.get();
    // The verifier lives on this stack frame; its destructor stops and joins its thread when the
    // method returns.
    DiscVerifier verifier(
        [burner](qint64 offset, char* bytes, qint64 size, QString* error) {
            return burner->ReadDisc(offset, bytes, size, error);
        },
        sources);
    connect(&verifier, &DiscVerifier::FileChecked, this, [this](const FileVerdict& verdict) {
        const bool same = verdict.difference.isEmpty();
        AddLog(RefusedFileLine(same ? BurnText::Verified : verdict.difference, verdict.path),
               same ? LogColor::Green : LogColor::Red);
    });
    connect(&verifier, &DiscVerifier::Progress, this, [this](const VerifyProgress& progress) {
        // The check on the total avoids a division by zero when no file was found on the disc.
        if (m_main->prg_Win7 && progress.bytesTotal > 0)
            m_main->prg_Win7->SetProgress(
                static_cast<int>(ProgressMaximum * progress.bytesDone / progress.bytesTotal),
                ProgressMaximum);
    });
    VerifySummary summary;
    // Connected before the verifying window makes its own connection to Finished, so the summary
    // is filled before that window ends its step.
    connect(&verifier, &DiscVerifier::Finished, this,
            [&summary](const VerifySummary& result) { summary = result; });

    frm_Verify = new Tfrm_Verify(this, verifier);
    frm_Verify->exec();
    delete frm_Verify;
    frm_Verify = nullptr;

    if (m_main->prg_Win7)
        m_main->prg_Win7->SetProgress(ProgressMaximum, ProgressMaximum);
    QString end;
    // A cancel is reported first, then a disc that could not be compared, then the count of failed
    // files.
    if (summary.cancelled)
        end = BurnText::VerifyCancelled;
    else if (!summary.error.isEmpty())
        end = QStringLiteral("Verification failed: ") + summary.error;
    else
        end = VerifyEndLine(summary.files, summary.failed);
    AddLog(TimeStamp(QTime::currentTime()) + end,
           summary.Passed() ? LogColor::Green : LogColor::Red);
    if (summary.Passed())
        m_main->Services().messageBoxes->Beep();
    else
        SignalFailure();
    // The eject was held back from the burn request so that the disc could be read back first.
    if (chk_Eject->isChecked())
        Burner->EjectDisc();
    AnnounceEnd(this, m_main->Services().notifications,
                summary.Passed() ? BurnText::BurnedAndVerified : BurnText::NotVerified + end);
    AddLog(QString());
}

void Tfrm_Burn::SignalFailure() {
    // Puts the taskbar progress into its error state and sounds the error beep.
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetError(true);
    m_main->Services().messageBoxes->ErrorBeep();
}

void Tfrm_Burn::btn_Erase_BurnClick() {
    const FlowGuard running(m_flowRunning);
    MessageBoxes* boxes = m_main->Services().messageBoxes;
    // The question comes before the disc is read, so a No leaves the drive untouched.
    if (!boxes->AskYesNo(this, BurnText::EraseQuestion, BurnText::WarningCaption,
                         MessageBoxes::Icon::Warning))
        return;
    ReadDisc(1);
    if (!DiscInserted(*Burner)) {
        boxes->Show(this, BurnText::NoDisc, BurnText::ErrorCaption, MessageBoxes::Icon::Error);
        return;
    }
    // The flag is set and the old error cleared before the window opens, so a previous erase's
    // reason cannot linger.
    bool_Erasing = true;
    str_EraseError.clear();
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::ErasingDisc, LogColor::Green);

    frm_Erase = new Tfrm_Erase(this);
    frm_Erase->bool_Done = false;
    frm_Erase->exec();
    delete frm_Erase;
    frm_Erase = nullptr;

    // The burner's done event has stored its text by now; empty means the erase succeeded.
    if (!str_EraseError.isEmpty()) {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Failure, LogColor::Red);
        AddLog(TimeStamp(QTime::currentTime()) + str_EraseError, LogColor::Red);
        boxes->ErrorBeep();
    } else {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Success, LogColor::Green);
        boxes->Beep();
    }
    AnnounceEnd(this, m_main->Services().notifications,
                str_EraseError.isEmpty() ? BurnText::Erased
                                         : BurnText::EraseFailed + str_EraseError);
    // Cleared only after the announcement, so burn events stay ignored for the whole erase flow.
    bool_Erasing = false;
    AddLog(QString());
}

void Tfrm_Burn::Button1Click() {
    // The project is cleared first; close then goes through reject.
    Burner->ClearAll();
    close();
}

void Tfrm_Burn::BurnerProcess(float percent, float /*deviceBuffer*/, float /*cache*/,
                              double bytesWritten, double imageSize) {
    // Progress counts only during a burn with its window open; events during an erase, before the
    // start or after finalize are dropped.
    if (bool_Erasing || !bool_Burning || !frm_BurnProcess)
        return;
    // Truncated and clamped: 42.7 shows as 42, and values outside 0 to 100 stop at the ends.
    frm_BurnProcess->prg_Extract->setValue(
        qBound(0, static_cast<int>(std::trunc(percent)), ProgressMaximum));
    const int position = frm_BurnProcess->prg_Extract->value();
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetProgress(position, ProgressMaximum);
    frm_BurnProcess->lbl_Percent->setText(QString::number(position) + QLatin1Char('%'));
    frm_BurnProcess->lbl_Written->setText(WrittenText(bytesWritten, imageSize));
}

void Tfrm_Burn::BurnerFinalize() {
    // Cleared so that later process events no longer move the full bar.
    bool_Burning = false;
    if (!frm_BurnProcess)
        return;
    AddLog(TimeStamp(QTime::currentTime()) + BurnText::ClosingTrack, LogColor::Green);
    frm_BurnProcess->lbl_Burn->setText(BurnText::ClosingLabel);
    frm_BurnProcess->prg_Extract->setValue(ProgressMaximum);
    frm_BurnProcess->lbl_Percent->setText(QStringLiteral("100%"));
    // Once the track is being closed the burn can no longer be cancelled.
    frm_BurnProcess->btn_Cancel->setEnabled(false);
}

void Tfrm_Burn::BurnerBurnDone(const QString& errorText) {
    // The erase flow handles its own end through the erase-done event.
    if (bool_Erasing)
        return;
    if (frm_BurnProcess)
        frm_BurnProcess->bool_Done = true;
    if (m_main->prg_Win7)
        m_main->prg_Win7->SetProgress(ProgressMaximum, ProgressMaximum);
    if (!errorText.isEmpty()) {
        AddLog(TimeStamp(QTime::currentTime()) + errorText, LogColor::Red);
        SignalFailure();
    } else {
        AddLog(TimeStamp(QTime::currentTime()) + BurnText::Success, LogColor::Green);
        m_burnSucceeded = true;
        // The verification that follows has the last word and sound.
        if (m_verifyBurn)
            return;
        m_main->Services().messageBoxes->Beep();
    }
    // The burning window is the one being watched while it shows.
    AnnounceEnd(frm_BurnProcess ? static_cast<QWidget*>(frm_BurnProcess) : this,
                m_main->Services().notifications,
                errorText.isEmpty() ? BurnText::Burned : BurnText::BurnFailed + errorText);
    AddLog(QString());
}

void Tfrm_Burn::BurnerEraseDone(const QString& errorText) {
    if (frm_Erase)
        frm_Erase->bool_Done = true;
    // Kept for the erase flow, which reads it after the erasing window has closed.
    str_EraseError = errorText;
}

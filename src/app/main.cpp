#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/ProgramInfo.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineJob.h"
#include "common/LocalNames.h"
#include "common/ProgramIdentity.h"
#include "common/QtMessageBoxes.h"
#include "common/StderrMessageBoxes.h"
#include "jobs/RunJournalStore.h"
#include "jobs/RunOutcome.h"
#include "platform/FFDecoder.h"
#include "platform/FFEncoder.h"
#include "platform/FFFrameDecoder.h"
#include "platform/FarmPlan.h"
#include "platform/FfmpegOptionCheck.h"
#include "platform/FreedesktopFileManager.h"
#include "platform/FreedesktopNotifications.h"
#include "platform/LauncherEntryProgress.h"
#include "platform/LibburnBurner.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSessionManager>
#include <QStyleFactory>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {
QString PickListDocument(QWidget* owner, bool save) {
    QFileDialog dialog(owner);
    dialog.setNameFilter(QStringLiteral("VC Filelist (*.fls)"));
    dialog.setDefaultSuffix(QStringLiteral("fls"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Replacing an existing document asks first (the dialog's own question).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// A caught signal, unlike an ignored one, takes its default action again in the programs
// started from here.
void IgnoreSignal(int) {}

// Exit status of a command line that cannot be understood, as other command-line tools use.
constexpr int UsageExitCode = 2;

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help, --version and unknown options are answered before anything needs a display.
// Returns the exit status when the program ends here.
std::optional<int> AnswerWithoutWindow(const QStringList& arguments) {
    switch (ReadCommandLineRequest(arguments)) {
    case CommandLineRequest::Help:
        Print(stdout, UsageText());
        return 0;
    case CommandLineRequest::Version:
        Print(stdout, ProgramNameAndVersion() + QLatin1Char('\n'));
        return 0;
    case CommandLineRequest::WatchMisused:
        Print(stderr, QStringLiteral("reelsmith: --watch takes FOLDER -v|-a OUTPUT-FOLDER\n\n") +
                          UsageText());
        return UsageExitCode;
    case CommandLineRequest::ResumeMisused:
        Print(stderr, QStringLiteral("reelsmith: only x may follow --resume\n\n") + UsageText());
        return UsageExitCode;
    case CommandLineRequest::UnknownOption:
        Print(stderr,
              QStringLiteral("reelsmith: unknown option \"%1\"\n\n").arg(ParamStr(arguments, 1)) +
                  UsageText());
        return UsageExitCode;
    case CommandLineRequest::Start:
        break;
    }
    return std::nullopt;
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

const char* const NoDisplayText =
    "reelsmith: there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not "
    "set).\nWithout one only an unattended run works: reelsmith -v|-a OUTPUT-FOLDER FILE... x\n";

const char* const WindowAlreadyOpenText =
    "reelsmith: a Reelsmith window is already open, so this run was not started. Start it "
    "there, or add x at the end to run it unattended beside that window.\n";

// The offscreen platform, chosen below for a run without a display, warns at every window
// operation it cannot do; the run's own lines on standard error would drown in that. Its
// other messages, and every other one, still go out.
QtMessageHandler passOnMessage = nullptr;
void QuietOffscreenPlatform(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    passOnMessage(type, context, message);
}
} // namespace

int main(int argc, char* argv[]) {
    // A file-size limit (ulimit -f) makes a write fail as a full disk does, instead of ending
    // the program: the log and the settings then say what could not be written. A handler
    // that does nothing rather than SIG_IGN, which the converters would inherit: ffmpeg
    // ignoring the signal reports a file cut off at the limit as converted, while the signal
    // ending it marks the file failed.
    struct sigaction fileSizeLimit {};
    fileSizeLimit.sa_handler = &IgnoreSignal;
    sigemptyset(&fileSizeLimit.sa_mask);
    fileSizeLimit.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &fileSizeLimit, nullptr);
    // The toolkit takes its own options out of argv; the command line is read as given.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(ShownLocalName(QByteArray(argv[i])));
    const RunLocations locations = TakeRunLocations(arguments);
    if (!locations.problem.isEmpty()) {
        Print(stderr, QStringLiteral("reelsmith: ") + locations.problem + QStringLiteral("\n\n") +
                          UsageText());
        return UsageExitCode;
    }
    if (!locations.settingsFile.isEmpty())
        UseSettingsFile(locations.settingsFile);
    if (const std::optional<int> status = AnswerWithoutWindow(arguments))
        return *status;

    // An unattended run on a machine without a display still works, without a window. Every
    // other start needs one: files only to add, and a run someone watches, answers and closes.
    const CommandLineJob command = ParseCommandLine(arguments);
    const bool watching = IsWatchRequest(arguments);
    const bool commandLineRun = watching || IsResumeRequest(arguments) ||
                                (!command.addOnly && !ParamStr(arguments, 2).isEmpty());
    // Unattended, nothing may wait for an answer that nobody can give; a watch never has
    // anyone to answer.
    const bool unattendedRun = watching || (commandLineRun && IsUnattended(arguments));
    if (!HasDisplay()) {
        if (!unattendedRun) {
            Print(stderr, QLatin1String(NoDisplayText));
            return RunExit::NothingRan;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        passOnMessage = qInstallMessageHandler(&QuietOffscreenPlatform);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelsmith"));
    QApplication::setOrganizationName(QStringLiteral("Quenvale"));
    QApplication::setApplicationVersion(QLatin1String(ProgramVersion));
    QApplication::setDesktopFileName(QLatin1String(DesktopEntryId));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // One window per user: two would each write the settings file when they close, and the
    // last would win. A later start hands its files (maybe none) to the one already running,
    // which comes to the front. An unattended run is a batch job of its own and never takes
    // files from elsewhere.
    std::unique_ptr<SingleInstance> instance;
    if (!unattendedRun) {
        instance = std::make_unique<SingleInstance>(QLatin1String(DesktopEntryId));
        if (!instance->Register()) {
            if (!commandLineRun && instance->HandOver(command.files))
                return 0;
            // The open window cannot take a job: it comes to the front, and nothing runs.
            if (commandLineRun && instance->HandOver({})) {
                Print(stderr, QLatin1String(WindowAlreadyOpenText));
                return RunExit::NothingRan;
            }
            instance.reset();
        }
    }
    std::unique_ptr<MessageBoxes> messageBoxes;
    QtMessageBoxes* screenBoxes = nullptr;
    if (unattendedRun) {
        messageBoxes = std::make_unique<StderrMessageBoxes>();
    } else {
        auto boxes = std::make_unique<QtMessageBoxes>();
        screenBoxes = boxes.get();
        messageBoxes = std::move(boxes);
    }

    AppServices services;
    services.messageBoxes = messageBoxes.get();
    services.decoderFactory = &FFDecoder::Create;
    services.frameDecoderFactory = &FFFrameDecoder::Create;
    services.encoderFactory = [] { return std::make_unique<FFEncoder>(); };
    services.burnerFactory = [] { return CreateLibburnBurner(); };
    services.checkOptions = &CheckFfmpegOptions;
    services.taskbarFactory = [] {
        return std::make_unique<LauncherEntryProgress>(QLatin1String(DesktopEntryId) +
                                                       QStringLiteral(".desktop"));
    };
    services.pickFolder = [](QWidget* owner, const QString& title) {
        return QFileDialog::getExistingDirectory(owner, title, QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    services.pickFile = [](QWidget* owner, const QString& title) {
        return QFileDialog::getOpenFileName(owner, title);
    };
    services.pickListDocument = &PickListDocument;
    services.ShellOpen = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    FreedesktopNotifications notifications{QLatin1String(DesktopEntryId)};
    services.notifications = &notifications;
    FreedesktopFileManager fileManager{[](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }};
    services.fileManager = &fileManager;
    services.programFolder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    // A run for another computer is continued by the program that handed it out, not there.
    if (!qEnvironmentVariableIsSet(FarmJobVariable))
        services.journalFolder = RunJournalFolder();
    CommandLineStart start;
    start.arguments = arguments;
    start.logFolder = locations.logFolder.isEmpty() || locations.logFolder == StandardOutputLog
                          ? locations.logFolder
                          : QFileInfo(locations.logFolder).absoluteFilePath();
    if (!locations.optionsFile.isEmpty())
        start.optionsFile = QFileInfo(locations.optionsFile).absoluteFilePath();

    // Deleted when it closes. An unattended run ends the program without closing it (so
    // without saving the settings); it goes after the event loop then.
    const QPointer<MainWindow> window = new MainWindow(services, start);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::PathsHandedOver, window,
                         &MainWindow::TakeHandedOverPaths);
    window->show();
    // A logout or a service manager ends programs with SIGTERM; a terminal with SIGINT or
    // SIGHUP. Each ends the program as the close box would, after a run has stopped cleanly;
    // from then on no message waits for a person.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::Requested, window,
                     [screenBoxes, window](int signalNumber) {
                         if (screenBoxes)
                             screenBoxes->NobodyToAsk();
                         window->EndForSystem(signalNumber);
                     });
    // A run for another computer learns of a stop there only from its ssh session ending.
    if (unattendedRun && qEnvironmentVariableIsSet(FarmJobVariable))
        terminationSignals.WatchForHangUp();
    // The session manager asks before it ends the session: the settings are saved now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, window,
                     [window](QSessionManager&) { window->SaveSettings(); });
    const int result = app.exec();
    delete window.data();
    // A run whose log was lost did not end as all well, whatever it converted.
    if (result == RunExit::AllConverted && StandardOutputLogFailed())
        return RunExit::SomeNotConverted;
    return result;
}

/*
 * Starts a run from the list's files or from a command line's options file, or prepares a watched
 * folder's runs. Convert, Extract, TypedCommand and RunOptionsFile check things in order: the
 * settings, the files, the option text, then the output folder. StartRun then reads the computers
 * file and builds the launch from BaseLaunch, FillRunSettings and FileFor for each row, and opens
 * the run window modally. m_options and m_builtSnapshot are shared by every path: a snapshot means
 * the text was built from the settings and is fitted to each source, while no snapshot means the
 * text is typed and goes to every file unchanged. In an unattended start, a refusal ends the
 * program.
 */
#include "jobs/RunLauncher.h"

#include "common/FileErrorTexts.h"
#include "common/FolderWritable.h"
#include "common/MessageBoxes.h"
#include "common/ProgramIdentity.h"
#include "common/SafeFile.h"
#include "filelist/AcceptedFiles.h"
#include "filelist/AddingDialog.h"
#include "filelist/FileListModel.h"
#include "filelist/RowBuilder.h"
#include "jobs/LoudnessStep.h"
#include "jobs/OutputFolder.h"
#include "jobs/RunOutcome.h"
#include "jobs/RunWindow.h"
#include "jobs/TypedCommandDialog.h"
#include "profiles/Catalogue.h"
#include "settings/SettingsPanel.h"

#include <QDir>
#include <utility>

namespace {
// Capping before the multiplication keeps milliseconds inside an int: 100000 seconds becomes
// 86400, which is 86,400,000 ms.
constexpr int MaxStallSeconds = 24 * 60 * 60; // a day; longer waits are none at all

// Only '/' is tested: "/out" becomes "/out/", and "/out/" stays as it is.
QString WithDelimiter(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

RunLauncher::RunLauncher(Needs needs, StartMode mode, QWidget* owner)
    : QObject(owner), m_needs(std::move(needs)), m_mode(std::move(mode)), m_owner(owner) {}

// An empty list opens the adding window once. The answer is the row count afterwards, so
// cancelling that window ends the launch.
bool RunLauncher::EnsureFiles() {
    if (m_needs.files->rowCount() == 0 && m_needs.addFiles)
        m_needs.addFiles();
    return m_needs.files->rowCount() > 0;
}

// A command-line folder wins only when the caller allows it; TypedCommand passes false. Otherwise
// the settings choice decides, and an empty folder means next to each source.
bool RunLauncher::SettleOutputFolder(bool commandLineFolder, QString& folder) {
    if (commandLineFolder && !m_mode.outputFolder.isEmpty()) {
        folder = WithDelimiter(m_mode.outputFolder);
        return true;
    }
    const SettingsPanel::OutputChoice choice = m_needs.settings->Output();
    if (choice == SettingsPanel::OutputChoice::AskEachRun) {
        const QString chosen =
            m_needs.pickFolder
                ? m_needs.pickFolder(m_owner, QStringLiteral("Specify destination folder."))
                : QString();
        // No picker, or a cancelled one, ends the launch without a message.
        if (chosen.isEmpty())
            return false;
        // Only a folder picked at launch is tested for writing.
        if (!IsFolderWritable(chosen)) {
            m_needs.services.messageBoxes->Show(
                m_owner,
                QStringLiteral("Access is denied. Unable to save to the selected directory."),
                QStringLiteral("Error"), MessageBoxes::Icon::Error);
            return false;
        }
        folder = WithDelimiter(chosen);
        return true;
    }
    if (choice == SettingsPanel::OutputChoice::BesideSource) {
        folder.clear();
        return true;
    }
    // A relative folder would land wherever the program was started: refused, with the reason.
    const QString path = m_needs.settings->TypedOutputPath();
    const QString typed = TypedOutputFolder(path, QDir::homePath());
    // An empty result means the typed path was refused. The reason is shown and the output page is
    // opened so the user can correct it.
    if (typed.isEmpty()) {
        m_needs.services.messageBoxes->Show(m_owner, TypedOutputFolderProblem(path),
                                            QStringLiteral("Error"), MessageBoxes::Icon::Error);
        m_needs.settings->ShowOutputPage();
        return false;
    }
    // Neither tested nor created here: the run window creates a missing folder.
    folder = typed;
    return true;
}

bool RunLauncher::ReadComputers(QList<FarmHost>& hosts) {
    hosts.clear();
    const QString path = m_needs.settings->ComputersFile();
    // No computers file means converting on this computer only: true, with hosts left empty.
    if (path.isEmpty())
        return true;
    QByteArray bytes;
    QString error;
    QString problem;
    // The read is size-limited. hosts is assigned inside the else-if, so a file naming no computer
    // leaves it empty and refused.
    if (!ReadSmallFile(path, MaxDocumentBytes, bytes, &error))
        problem = CannotOpenFileText(path, error);
    else if ((hosts = ReadFarmHosts(QString::fromLocal8Bit(bytes))).isEmpty())
        problem = QStringLiteral("The file of computers \"") + path +
                  QStringLiteral("\" names no computer.");
    if (problem.isEmpty())
        return true;
    problem += QStringLiteral("\r\rChoose another file on the \" CPU usage \" page, or empty "
                              "\"Computers:\" to convert on this computer only.");
    RefuseRun(problem);
    // The computers box is shown only when a window exists to show it in.
    if (!m_mode.unattended)
        m_needs.settings->ShowComputersBox();
    return false;
}

bool RunLauncher::TypedOptionsAccepted() {
    // Without a checker every text is accepted.
    if (!m_needs.checkOptions)
        return true;
    const QString reason = m_needs.checkOptions(m_options, m_needs.settings->VideoExtension());
    if (reason.isEmpty())
        return true;
    const QString text = QStringLiteral("ffmpeg does not accept these options:\r\r") + reason;
    // Unattended, a refused text ends the program through RefuseRun. With a window it is only a
    // warning, and the user can type again.
    if (m_mode.unattended)
        RefuseRun(text);
    else
        m_needs.services.messageBoxes->Show(m_owner, text, QStringLiteral("Warning"),
                                            MessageBoxes::Icon::Warning);
    return false;
}

// The box is shown in every mode. An unattended program also saves the problem as its whole log
// and ends with NothingRan.
void RunLauncher::RefuseRun(const QString& problem) {
    m_needs.services.messageBoxes->Show(m_owner, problem, QStringLiteral("Error"),
                                        MessageBoxes::Icon::Error);
    if (m_mode.unattended) {
        if (m_mode.saveUnattendedLog)
            m_mode.saveUnattendedLog({problem});
        if (m_mode.endProgram)
            m_mode.endProgram(RunExit::NothingRan);
    }
}

void RunLauncher::RunOptionsFile() {
    const QString path = m_mode.optionsFile;
    QByteArray bytes;
    QString error;
    if (!ReadSmallFile(path, MaxDocumentBytes, bytes, &error))
        return RefuseRun(CannotOpenFileText(path, error));
    // One line as typed; the line break a file ends with is not part of it.
    const QString options = QString::fromUtf8(bytes).trimmed();
    if (options.isEmpty())
        return RefuseRun(QStringLiteral("The file of options \"%1\" is empty.").arg(path));
    // Like a typed command, it needs only the container, which names the outputs.
    if (!m_needs.settings->ContainerChosen())
        return RefuseRun(m_needs.settings->MissingContainerText());
    m_options = options;
    // Dropping the snapshot makes this a typed run: FillRunSettings marks typedOptions, and
    // FileFor passes the text unchanged to each file.
    m_builtSnapshot.reset();
    QString folder;
    if (TypedOptionsAccepted() && SettleOutputFolder(true, folder))
        StartRun(false, folder);
}

RunLaunch RunLauncher::BaseLaunch() const {
    // The run window gets a snapshot of what it needs, never the main window itself.
    RunLaunch launch;
    launch.services = m_needs.services;
    if (m_needs.taskbar)
        launch.services.taskbar = m_needs.taskbar();
    launch.settings.unattended = m_mode.unattended;
    // Only one log route is set: lines passed at once when unattended and a passer exists,
    // otherwise the save-at-end function.
    if (m_mode.unattended && m_mode.passLogLine)
        launch.services.passLogLine = m_mode.passLogLine;
    else
        launch.services.saveUnattendedLog = m_mode.saveUnattendedLog;
    launch.settings.programFolder = m_needs.programFolder;
    launch.darkTheme = m_needs.darkTheme && m_needs.darkTheme();
    if (m_needs.darkTextColor)
        launch.darkTextColor = m_needs.darkTextColor();
    return launch;
}

void RunLauncher::StartRun(bool extractAudio, const QString& folder) {
    QList<FarmHost> hosts;
    // The computers file is read first, so a bad one refuses the run before settings are saved or
    // a window opens.
    if (!ReadComputers(hosts))
        return;
    RunLaunch launch = BaseLaunch();
    FillRunSettings(launch, extractAudio);
    for (const FileRow& row : m_needs.files->rows())
        launch.files.push_back(FileFor(row));
    if (!hosts.isEmpty()) {
        launch.farm.hosts = hosts;
        launch.farm.remoteProgram = m_needs.remoteProgram();
        launch.farm.expectedVersion = ProgramNameAndVersion();
        launch.farm.extractAudio = extractAudio;
        launch.farm.extension = launch.settings.extension;
        // Built options are built again on the other computers from the settings snapshot,
        // fitted to each file as here; a typed text goes along as it is.
        if (!m_builtSnapshot)
            launch.farm.typedOptions = m_options;
        launch.farm.saveSettings = m_needs.saveSettingsCopy;
        // Every file is handed to parallel at once (after its overwrite question); parallel
        // gives each host as many as it takes.
        launch.filesAtOnce = static_cast<int>(launch.files.size());
    }
    AcceptFilesWhileRunning(launch, [this](const FileRow& row) { return FileFor(row); });

    // Saved only with a window, before the run opens.
    if (!m_mode.unattended && m_needs.saveSettings)
        m_needs.saveSettings();
    const RunKind kind = extractAudio ? RunKind::Audio : RunKind::Video;
    Q_EMIT RunStarted(kind, launch.settings.typedOptions);
    RunWindow run(m_owner, kind, std::move(launch));
    run.SetOutputFolder(folder);
    // exchange hands the dropped files to this run and empties the member, so the next run does
    // not count them again.
    run.SetDroppedFiles(std::exchange(m_droppedBeforeRun, {}));
    // Modal: StartRun returns only when the window closes, and acceptFiles' captured this stays
    // valid until then.
    run.exec();
}

void RunLauncher::FillRunSettings(RunLaunch& launch, bool extractAudio) const {
    launch.settings.options = m_options;
    const SettingsPanel& settings = *m_needs.settings;
    launch.settings.extension =
        extractAudio ? settings.AudioExtension() : settings.VideoExtension();
    launch.settings.priorityPosition = settings.PriorityPosition();
    launch.settings.typedOptions = !m_builtSnapshot;
    // keepTracks and loudness come only from built options; a typed text gets false and 0.
    launch.settings.keepTracks = m_builtSnapshot && m_builtSnapshot->keepTracks;
    launch.settings.keepDates = settings.KeepDates();
    launch.settings.loudness = m_builtSnapshot ? m_builtSnapshot->loudness : 0;
    // Must follow the loudness assignment above, since MeasureLoudness reads it.
    MeasureLoudness(launch, extractAudio);
    launch.filesAtOnce = Catalogue::ThreadCount(settings.ThreadsText());
    // A hand-edited limit of 0 or less would stop every file at once: it means "as usual".
    const int stallSeconds = m_needs.stallSeconds ? m_needs.stallSeconds() : 0;
    // Zero or less leaves the launch's default limit in place.
    if (stallSeconds > 0)
        launch.stallLimitMs = qMin(stallSeconds, MaxStallSeconds) * 1000;
}

void RunLauncher::MeasureLoudness(RunLaunch& launch, bool extractAudio) {
    // A typed text is the user's own command: it is run as it stands.
    const std::optional<double> target = Loudness::TargetOf(launch.settings.loudness);
    // The encoder factory is wrapped only when TargetOf gives a target, the options were built,
    // and a factory exists.
    if (target && !launch.settings.typedOptions && launch.services.encoderFactory)
        launch.services.encoderFactory =
            LoudnessStep::Around(launch.services.encoderFactory, *target, extractAudio);
}

RunLaunch RunLauncher::WatchLaunch(bool extractAudio) {
    // BuildOptions runs first so FillRunSettings sees the new snapshot. The launch carries no
    // files, and its kind is set here because no RunWindow receives it.
    BuildOptions(extractAudio);
    RunLaunch launch = BaseLaunch();
    launch.settings.kind = extractAudio ? RunKind::Audio : RunKind::Video;
    FillRunSettings(launch, extractAudio);
    return launch;
}

std::optional<RunFile> RunLauncher::ListedFile(const QString& path, QString& reason) const {
    const std::unique_ptr<MediaDecoder> decoder = m_needs.services.decoderFactory();
    // On a load failure the decoder's own message becomes the reason.
    if (!decoder->LoadFile(path)) {
        reason = decoder->LastErrMsg();
        return std::nullopt;
    }
    const ProbedFile probed = ReadProbedFile(*decoder, path, FileSizeOf(path));
    decoder->CloseFile();
    // FileFor fits the file with the snapshot of the last BuildOptions call.
    return FileFor(BuildFileRow(probed, QString()));
}

void RunLauncher::AcceptFilesWhileRunning(RunLaunch& launch,
                                          std::function<RunFile(const FileRow&)> fit) {
    // Unattended runs leave acceptFiles unset.
    if (m_mode.unattended)
        return;
    launch.services.acceptFiles = [this, fit = std::move(fit)](QWidget* owner,
                                                               const QStringList& names,
                                                               const QSet<QString>& listed) {
        return AcceptFiles(owner, names, listed, fit);
    };
}

std::vector<RunFile>
RunLauncher::AcceptFiles(QWidget* owner, const QStringList& names, const QSet<QString>& listed,
                         const std::function<RunFile(const FileRow&)>& fit) const {
    // The adding window of the list, into a list of its own: the same extension list, probe
    // and passing over of sources already there.
    FileListModel accepted;
    // A separate model leaves the main list untouched. alsoListed makes the dialog pass over files
    // the run already has.
    AddingDialog::Context context;
    context.files = &accepted;
    context.droppedFiles = names;
    context.alsoListed = listed;
    context.libraryFolder = m_needs.programFolder;
    context.decoderFactory = m_needs.services.decoderFactory;
    context.messageBoxes = m_needs.services.messageBoxes;
    AddingDialog adding(std::move(context), owner);
    adding.exec();
    std::vector<RunFile> files;
    for (const FileRow& row : accepted.rows())
        files.push_back(fit(row));
    // A cancelled dialog gives an empty vector.
    return files;
}

void RunLauncher::BuildOptions(bool extractAudio) {
    // A copy of the settings as they are now, so later page edits cannot change this run's
    // per-file options.
    m_builtSnapshot = std::make_shared<const ConversionSnapshot>(m_needs.settings->Conversion());
    m_builtForAudio = extractAudio;
    m_options = BuildJobOptions(*m_builtSnapshot, extractAudio);
}

QString RunLauncher::OptionsFor(const SourceFacts& source) const {
    // A typed text is the same for every file.
    if (!m_builtSnapshot)
        return m_options;
    return BuildJobOptions(*m_builtSnapshot, m_builtForAudio, source);
}

RunFile RunLauncher::FileFor(const FileRow& row) const {
    RunFile file{row.caption, row.path(), OptionsFor(row.source), row.durationUs()};
    // A copied stream goes into the file type made for its codec, which differs by source.
    if (m_builtSnapshot && m_builtForAudio && CopiesAudio(*m_builtSnapshot)) {
        file.extension = ExtractionExtension(*m_builtSnapshot, row.source);
        file.copiesAudio = true;
    }
    return file;
}

void RunLauncher::Convert() {
    QString folder;
    // Options are built only after every check passes, so a cancelled launch keeps the previous
    // m_options.
    if (!m_needs.settings->NeededSettingsChosen(false, m_owner) || !EnsureFiles() ||
        !SettleOutputFolder(true, folder))
        return;
    BuildOptions(false);
    StartRun(false, folder);
}

void RunLauncher::Extract() {
    QString folder;
    if (!m_needs.settings->NeededSettingsChosen(true, m_owner) || !EnsureFiles() ||
        !SettleOutputFolder(true, folder))
        return;
    BuildOptions(true);
    StartRun(true, folder);
}

void RunLauncher::TypedCommand() {
    SettingsPanel& settings = *m_needs.settings;
    // A typed command needs only the container, which names the outputs.
    if (!settings.ContainerChosen()) {
        // Called only to say what is missing; its answer is not needed.
        settings.NeededSettingsChosen(false, m_owner);
        return;
    }
    if (!EnsureFiles())
        return;
    // Cleared before the dialog, which starts from m_options. A cancelled dialog leaves it empty,
    // and the launch stops at the check below.
    m_options.clear();
    m_builtSnapshot.reset();
    if (const auto typed =
            TypedCommandDialog::Ask(m_owner, m_options, settings.ContainerPosition())) {
        m_options = typed->options;
        // The container chosen in the dialog goes back into the settings.
        settings.SetContainerQuietly(typed->format);
    }
    QString folder;
    // false: a typed command ignores the command line's output folder.
    if (m_options.isEmpty() || !TypedOptionsAccepted() || !SettleOutputFolder(false, folder))
        return;
    StartRun(false, folder);
}

/*
 * Handles every way Tfrm_Main starts a run: Convert, Extract audio, a typed command, and a file of
 * options named on the command line. Each path checks, in turn, that its settings are chosen, that
 * there are files and that there is an output folder. Only then does it build or take the options
 * and call StartRun. StartRun reads the optional file of computers, copies everything the run
 * needs into a RunLaunch and runs RunWindow modally. In unattended mode, a refused run is logged
 * and the application exits with RunExit::NothingRan.
 */
#include "app/unit_Main.h"
#include "cli/CommandLine.h"
#include "common/FileErrorTexts.h"
#include "common/FolderWritable.h"
#include "common/MessageBoxes.h"
#include "common/SafeFile.h"
#include "filelist/FileListModel.h"
#include "jobs/OutputFolder.h"
#include "jobs/RunOutcome.h"
#include "jobs/RunWindow.h"
#include "jobs/TypedCommandDialog.h"
#include "profiles/Catalogue.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <utility>

namespace {
constexpr int MaxStallSeconds = 24 * 60 * 60; // a day; longer waits are none at all

// Adds one '/' only when it is missing, so "/out" becomes "/out/" and "/out/" stays as it is. A
// backslash ending is not recognised.
QString WithDelimiter(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

// Returns the first unselected box in the order listed, or null when all are chosen. Extracting
// audio needs only the four audio boxes. Converting needs ten, and cb_VideoFormat comes first.
QComboBox* Tfrm_Main::MissingSettingBox(bool extractAudio) const {
    // A hand-edited settings file can leave a box without a selection; a run would then
    // build outputs named "clip." or options such as "-b:a k".
    QList<QComboBox*> needed;
    if (extractAudio)
        needed = {cb_AudioFormat, cb_AudioChannel, cb_AudioSampleRate, cb_AudioBitrate};
    else
        needed = {cb_VideoFormat,     cb_VideoEncoder, cb_VideoAspect,  cb_VideoFrameSize,
                  cb_VideoFrameRate,  cb_VideoBitrate, cb_AudioEncoder, cb_AudioChannel,
                  cb_AudioSampleRate, cb_AudioBitrate};
    for (QComboBox* box : needed)
        if (box->currentIndex() < 0)
            return box;
    return nullptr;
}

// Walks up the box's parents to the tab page that holds it. The label is the text of a QLabel
// whose buddy is the box; if several match, the last one found wins. When either is not found, its
// part of the message is left empty.
QString Tfrm_Main::MissingSettingText(QComboBox* box) const {
    QWidget* page = box->parentWidget();
    while (page && PageControl1->indexOf(page) < 0)
        page = page->parentWidget();
    QString label;
    for (const QLabel* candidate : findChildren<QLabel*>())
        if (candidate->buddy() == box)
            label = candidate->text();
    const QString pageName =
        page ? PageControl1->tabText(PageControl1->indexOf(page)).trimmed() : QString();
    return QStringLiteral("Nothing is chosen for \"") + label + QStringLiteral("\" on the \"") +
           pageName + QStringLiteral("\" page. Choose a value there, then start again.");
}

// Besides warning, it brings the user to the box. The loop selects every ancestor that is a tab of
// PageControl1, not just the first one.
bool Tfrm_Main::NeededSettingsChosen(bool extractAudio) {
    QComboBox* box = MissingSettingBox(extractAudio);
    if (!box)
        return true;
    m_services.messageBoxes->Show(this, MissingSettingText(box), QStringLiteral("Warning"),
                                  MessageBoxes::Icon::Warning);
    for (QWidget* page = box->parentWidget(); page; page = page->parentWidget())
        if (PageControl1->indexOf(page) >= 0)
            PageControl1->setCurrentWidget(page);
    box->setFocus();
    return false;
}

// An empty list opens the add dialog once. The result is true only if files were actually added,
// so cancelling that dialog stops the run.
bool Tfrm_Main::EnsureFiles() {
    if (m_files->rowCount() == 0)
        btn_AddClick();
    return m_files->rowCount() > 0;
}

// The folder is decided by the first rule that applies. A command-line folder comes first, and
// only when commandLineFolder is true. Then a folder picked at each run, then chk_Original, which
// clears the folder, and last the typed path. A false result means no run; only the picker and the
// typed-path branches show an error first.
bool Tfrm_Main::SettleOutputFolder(bool commandLineFolder, QString& folder) {
    const QString parameter = CommandLineOutputFolder(m_services.arguments);
    if (commandLineFolder && !parameter.isEmpty()) {
        folder = WithDelimiter(parameter);
        return true;
    }
    if (chk_Specify->isChecked()) {
        // With no picker service, this counts as a cancelled choice.
        const QString chosen =
            m_services.pickFolder
                ? m_services.pickFolder(this, QStringLiteral("Specify destination folder."))
                : QString();
        if (chosen.isEmpty())
            return false;
        if (!IsFolderWritable(chosen)) {
            m_services.messageBoxes->Show(
                this, QStringLiteral("Access is denied. Unable to save to the selected directory."),
                QStringLiteral("Error"), MessageBoxes::Icon::Error);
            return false;
        }
        folder = WithDelimiter(chosen);
        return true;
    }
    if (chk_Original->isChecked()) {
        folder.clear();
        return true;
    }
    // A relative folder would land wherever the program was started: refused like none.
    const QString typed = TypedOutputFolder(txt_Path->text(), QDir::homePath());
    if (typed.isEmpty()) {
        m_services.messageBoxes->Show(this, QStringLiteral("Output path is not specified."),
                                      QStringLiteral("Error"), MessageBoxes::Icon::Error);
        PageControl1->setCurrentWidget(tab_Location);
        return false;
    }
    // Neither tested nor created here: the run window creates a missing folder.
    folder = typed;
    return true;
}

// An empty "Computers:" box means no hosts, and it succeeds. A file that cannot be read, or that
// names no computer, refuses the run. Because hosts was cleared first, it stays empty on a read
// failure.
bool Tfrm_Main::ReadComputers(QList<FarmHost>& hosts) {
    hosts.clear();
    const QString path = txt_Hosts->text().trimmed();
    if (path.isEmpty())
        return true;
    QByteArray bytes;
    QString error;
    QString problem;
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
    // The page and focus change only when a user is there to see them.
    if (!IsUnattended(m_services.arguments)) {
        PageControl1->setCurrentWidget(tab_CPUUsage);
        txt_Hosts->setFocus();
    }
    return false;
}

// The message is shown in both modes. In unattended mode the problem is also written to the log
// and the event loop is asked to exit. Callers return right after calling this.
void Tfrm_Main::RefuseRun(const QString& problem) {
    m_services.messageBoxes->Show(this, problem, QStringLiteral("Error"),
                                  MessageBoxes::Icon::Error);
    if (IsUnattended(m_services.arguments)) {
        SaveUnattendedLog({problem});
        QCoreApplication::exit(RunExit::NothingRan);
    }
}

// The options come from the file named on the command line and are used exactly as a typed command
// would be. The command-line output folder is honoured.
void Tfrm_Main::RunOptionsFile() {
    const QString path = m_services.optionsFile;
    QByteArray bytes;
    QString error;
    if (!ReadSmallFile(path, MaxDocumentBytes, bytes, &error))
        return RefuseRun(CannotOpenFileText(path, error));
    // One line as typed; the line break a file ends with is not part of it.
    const QString options = QString::fromUtf8(bytes).trimmed();
    if (options.isEmpty())
        return RefuseRun(QStringLiteral("The file of options \"%1\" is empty.").arg(path));
    // Like a typed command, it needs only the container, which names the outputs.
    if (cb_VideoFormat->currentIndex() < 0)
        return RefuseRun(MissingSettingText(cb_VideoFormat));
    str_Options = options;
    m_builtOptions = BuiltOptions::Typed;
    QString folder;
    if (SettleOutputFolder(true, folder))
        StartRun(false, folder);
}

// Hosts are read first, so a bad file of computers stops the run before anything is built.
void Tfrm_Main::StartRun(bool extractAudio, const QString& folder) {
    QList<FarmHost> hosts;
    if (!ReadComputers(hosts))
        return;
    // The run window gets a snapshot of what it needs, never the main window itself.
    RunLaunch launch;
    launch.services.messageBoxes = m_services.messageBoxes;
    launch.services.encoderFactory = m_services.encoderFactory;
    launch.services.decoderFactory = m_services.decoderFactory;
    launch.services.taskbar = prg_Win7.get();
    launch.services.notifications = m_services.notifications;
    launch.services.fileManager = m_services.fileManager;
    launch.settings.unattended = IsUnattended(m_services.arguments);
    // Log lines go to standard output only when the run is unattended and the log folder is that
    // special value. In every other case, lines go through SaveUnattendedLog.
    if (launch.settings.unattended && m_services.logFolder == StandardOutputLog)
        launch.services.passLogLine = &WriteStandardOutputLogLine;
    else
        launch.services.saveUnattendedLog = [this](const QStringList& lines) {
            SaveUnattendedLog(lines);
        };
    launch.settings.options = str_Options;
    // For video, the container's text gives the extension, so "MP4" becomes ".mp4". Audio takes
    // its extension from the catalogue.
    launch.settings.extension =
        extractAudio ? Catalogue::AudioFormatExtension(cb_AudioFormat->currentIndex())
                     : QLatin1Char('.') + cb_VideoFormat->currentText().toLower();
    launch.settings.programFolder = m_services.programFolder;
    launch.settings.priorityPosition = cb_CPUUsage->currentIndex();
    for (const FileRow& row : m_files->rows())
        launch.files.push_back({row.caption, row.path(), OptionsFor(row.source), row.durationUs()});
    launch.filesAtOnce = Catalogue::ThreadCount(cb_Threads->currentText());
    // A hand-edited limit of 0 or less would stop every file at once: it means "as usual".
    if (int_StallSeconds > 0)
        launch.stallLimitMs = qMin(int_StallSeconds, MaxStallSeconds) * 1000;
    if (!hosts.isEmpty()) {
        launch.farm.hosts = hosts;
        launch.farm.remoteProgram = str_RemoteProgram;
        launch.farm.expectedVersion = VersionText();
        launch.farm.extractAudio = extractAudio;
        launch.farm.extension = launch.settings.extension;
        // Built options are built again on the other computers from the settings snapshot,
        // fitted to each file as here; a typed text goes along as it is.
        if (m_builtOptions == BuiltOptions::Typed)
            launch.farm.typedOptions = str_Options;
        launch.farm.saveSettings = [this](const QString& path, QString* error) {
            return SaveSettingsCopy(path, error);
        };
        // Every file is handed to parallel at once (after its overwrite question); parallel
        // gives each host as many as it takes.
        launch.filesAtOnce = static_cast<int>(launch.files.size());
    }
    launch.darkTheme = Darktheme1->isChecked();
    launch.darkTextColor = btn_Convert->palette().color(QPalette::ButtonText);

    // RunWindow is a local object and exec() blocks, so the run has finished and its window is
    // gone before this method returns.
    RunWindow run(this, extractAudio ? RunKind::Audio : RunKind::Video, std::move(launch));
    run.str_OutputPath = folder;
    // Hands the dropped files over and empties CommandLineDropped, so a later run does not report
    // them again.
    run.DroppedBeforeRun = std::exchange(CommandLineDropped, {});
    run.exec();
}

// Options are built only after every check has passed, so a refused start leaves str_Options as it
// was.
void Tfrm_Main::btn_ConvertClick() {
    QString folder;
    if (!NeededSettingsChosen(false) || !EnsureFiles() || !SettleOutputFolder(true, folder))
        return;
    BuildVideoOptions();
    StartRun(false, folder);
}

void Tfrm_Main::btn_ExtractClick() {
    QString folder;
    if (!NeededSettingsChosen(true) || !EnsureFiles() || !SettleOutputFolder(true, folder))
        return;
    BuildAudioOptions();
    StartRun(true, folder);
}

// Because cb_VideoFormat is first in the video list, NeededSettingsChosen reports exactly that
// box.
void Tfrm_Main::btn_CommandClick() {
    // A typed command needs only the container, which names the outputs.
    if (cb_VideoFormat->currentIndex() < 0) {
        NeededSettingsChosen(false);
        return;
    }
    if (!EnsureFiles())
        return;
    // Cleared so the dialog opens blank and so that a cancelled dialog leaves it empty, which the
    // check below treats as "no run".
    str_Options.clear();
    m_builtOptions = BuiltOptions::Typed;
    if (const auto typed =
            TypedCommandDialog::Ask(this, str_Options, cb_VideoFormat->currentIndex())) {
        str_Options = typed->options;
        // The encoder lists keep the previous container's entries until the user picks one.
        const QSignalBlocker quiet(cb_VideoFormat);
        cb_VideoFormat->setCurrentIndex(typed->format);
    }
    QString folder;
    // Passing false ignores any output folder given on the command line.
    if (str_Options.isEmpty() || !SettleOutputFolder(false, folder))
        return;
    StartRun(false, folder);
}

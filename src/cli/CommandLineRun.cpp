#include "app/unit_Main.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineJob.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "jobs/RunLog.h"
#include "jobs/RunOutcome.h"
#include "settings/SettingsLocation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cstdio>

namespace {
// Whoever started the program learns of every named file that will not be converted.
void ReportDropped(const QList<DroppedFile>& dropped) {
    for (const DroppedFile& file : dropped)
        std::fprintf(stderr, "%s\n", DroppedFileLine(file).toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

void Tfrm_Main::SaveUnattendedLog(const QStringList& lines) {
    if (m_services.logFolder == StandardOutputLog) {
        for (const QString& line : lines)
            WriteStandardOutputLogLine(line);
        return;
    }
    QStringList problems;
    SaveRunLog(m_services.logFolder.isEmpty() ? m_services.programFolder : m_services.logFolder,
               SettingsFolder(), lines, &problems);
    for (const QString& problem : problems)
        m_services.messageBoxes->Show(this, problem, QStringLiteral("Error"),
                                      MessageBoxes::Icon::Error);
}

void Tfrm_Main::tmr_ParamTimer() {
    tmr_Param.stop();
    const CommandLineJob command = ParseCommandLine(m_services.arguments);
    if (!command.process)
        return;
    if (command.addOnly) {
        AddGivenPaths(command.files);
        return;
    }
    // Unattended, nobody can close a window that has nothing to do: end with a log instead.
    auto endUnattended = [this, &command](const QString& reason) {
        if (!command.unattended)
            return false;
        SaveUnattendedLog({reason});
        QCoreApplication::exit(RunExit::NothingRan);
        return true;
    };

    drop_List->DroppedFiles.clear();
    if (!command.listDocument.isEmpty()) {
        QStringList entries;
        if (!ReadListDocument(command.listDocument, entries)) {
            endUnattended(QStringLiteral("Cannot open file \"%1\".").arg(command.listDocument));
            return;
        }
        drop_List->DroppedFiles = entries;
    } else {
        drop_List->DroppedFiles = command.files;
    }
    AddFiles();
    CommandLineDropped = command.dropped + LastDropped;
    ReportDropped(CommandLineDropped);

    if (command.job == CommandLineJob::Job::None) {
        CommandLineDropped.clear();
        endUnattended(QStringLiteral("No job: the first parameter must be -v or -a."));
        return;
    }
    if (m_files->rowCount() == 0 && endUnattended(QStringLiteral("No files to convert."))) {
        CommandLineDropped.clear();
        return;
    }
    const bool extract = command.job == CommandLineJob::Job::Extract;
    if (!m_services.optionsFile.isEmpty()) {
        CommandLineDropped.clear(); // reported above; a typed run counts none
        if (extract)
            RefuseRun(QStringLiteral("--options goes with -v, not with -a."));
        else
            RunOptionsFile();
        return;
    }
    if (QComboBox* box = MissingSettingBox(extract); box && command.unattended) {
        const QString text = MissingSettingText(box);
        m_services.messageBoxes->Show(this, text, QStringLiteral("Warning"),
                                      MessageBoxes::Icon::Warning);
        endUnattended(text);
        CommandLineDropped.clear();
        return;
    }
    if (extract)
        btn_ExtractClick();
    else
        btn_ConvertClick();
    // Only the run the command line started counts them, even when none was started.
    CommandLineDropped.clear();
}

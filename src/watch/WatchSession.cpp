#include "watch/WatchSession.h"

#include "common/SafeFile.h"
#include "filelist/DroppedFile.h"
#include "watch/WatchSources.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

WatchSession::WatchSession(WatchSettings settings, WatchView& view, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_view(view),
      m_ledger(m_settings.folder, m_settings.outputFolder),
      m_failedHere(m_settings.folder, m_settings.outputFolder), m_watcher(m_settings.folder),
      m_quiet(m_settings.quietMs) {
    m_settings.run.outputPath = m_settings.outputFolder + QLatin1Char('/');
    // Nobody is there to answer: an existing output is written over only when the watch
    // wrote it itself, from an earlier version of its source.
    m_settings.run.unattended = true;
    m_settings.run.sourceMustStay = true;
    m_settings.run.mayReplace = [this](const QString& output, const QString& source) {
        return m_ledger.StillWrittenFrom(QDir::cleanPath(output), source);
    };
    m_settings.run.keptOutputReason =
        QStringLiteral("it is not the file this watch wrote there from this source");
    // A file the watch's end cut short is converted again at its next start: nothing of it
    // may stand under the output's name meanwhile.
    m_settings.run.keepStoppedOutputs = false;
    m_lookTimer.setInterval(LookIntervalMs);
    m_readyTimer.setSingleShot(true);
    m_readyTimer.setInterval(0);
    connect(&m_readyTimer, &QTimer::timeout, this, &WatchSession::TakeReadyFiles);
    connect(&m_lookTimer, &QTimer::timeout, this, &WatchSession::LookAgain);
    connect(&m_watcher, &FolderWatcher::FileSeen, this, &WatchSession::Seen);
    connect(&m_watcher, &FolderWatcher::FileGone, this,
            [this](const QString& path) { m_quiet.Gone(path); });
    connect(&m_watcher, &FolderWatcher::FolderLost, this, [this](const QString& reason) {
        m_view.AddLog(QStringLiteral("The watched folder %1: %2. Watching goes on when it is back.")
                          .arg(m_settings.folder, reason),
                      LogColor::Red, false);
    });
    connect(&m_watcher, &FolderWatcher::UndecodableName, this, [this](const QString& shown) {
        m_view.AddLog(DroppedFileLine({shown, DropReason::NameNotUtf8}), LogColor::Red, false);
    });
    connect(&m_watcher, &FolderWatcher::FolderBack, this, [this] {
        m_view.AddLog(QStringLiteral("The watched folder %1 is back.").arg(m_settings.folder),
                      LogColor::Blue, false);
    });
}

WatchSession::~WatchSession() = default;

bool WatchSession::Start() {
    QByteArray text;
    QString error;
    if (QFileInfo::exists(m_settings.ledgerFile)) {
        // The program's own state: a link there is nobody's to follow.
        if (!ReadSmallFile(m_settings.ledgerFile, MaxDocumentBytes, text, &error,
                           FileLinks::NotFollowed) ||
            !m_ledger.Read(text, &error)) {
            // Set aside, never lost: whoever looks finds it beside the new one.
            const QString aside = m_settings.ledgerFile + QStringLiteral(".damaged");
            QFile::remove(aside);
            QFile::rename(m_settings.ledgerFile, aside);
            m_view.AddLog(QStringLiteral("The record of what was converted could not be read "
                                         "(%1); it was set aside as %2, and files already "
                                         "converted may be converted again.")
                              .arg(error, aside),
                          LogColor::Red, false);
        }
    }
    QDir().mkpath(QFileInfo(m_settings.ledgerFile).absolutePath());
    QDir().mkpath(m_settings.outputFolder);
    if (!SaveLedger())
        return false;
    m_view.AddLog(QStringLiteral("Watching %1, outputs into %2.")
                      .arg(m_settings.folder, m_settings.outputFolder),
                  LogColor::Blue, true);
    m_watcher.Start();
    m_lookTimer.start();
    return true;
}

void WatchSession::Stop() {
    if (m_stopping)
        return;
    m_stopping = true;
    m_lookTimer.stop();
    m_readyTimer.stop();
    if (m_run && !m_run->Ended())
        m_run->Stop();
    else
        QTimer::singleShot(0, this, &WatchSession::Ended);
}

void WatchSession::Seen(const QString& path, qint64 size, qint64 modifiedMs) {
    if (m_underWay.contains(path) || m_ledger.Taken(path, size, modifiedMs) ||
        m_failedHere.Taken(path, size, modifiedMs) ||
        !MayBeWatchedSource(path, m_settings.folder, m_settings.outputFolder, m_ledger))
        return;
    m_quiet.Seen(path, size, modifiedMs, Now());
}

void WatchSession::LookAgain() {
    const qint64 now = Now();
    for (const QString& path : m_quiet.Waiting()) {
        qint64 size = 0;
        qint64 modified = 0;
        if (FolderWatcher::Look(path, size, modified))
            m_quiet.Seen(path, size, modified, now);
        else
            m_quiet.Gone(path);
    }
    TakeReadyFiles();
}

void WatchSession::TakeReadyFiles() {
    m_ready += m_quiet.TakeReady(Now());
    QElapsedTimer slice;
    slice.start();
    bool ledgerChanged = false;
    while (!m_ready.isEmpty() && !m_stopping && slice.elapsed() < ProbeSliceMs) {
        const QString path = m_ready.takeFirst();
        qint64 size = 0;
        qint64 modified = 0;
        // An output put in place meanwhile is known by now.
        if (m_underWay.contains(path) || !FolderWatcher::Look(path, size, modified) ||
            m_ledger.Taken(path, size, modified) || m_failedHere.Taken(path, size, modified) ||
            !MayBeWatchedSource(path, m_settings.folder, m_settings.outputFolder, m_ledger))
            continue;
        QString reason;
        std::optional<RunFile> file = m_settings.listFile(path, reason);
        if (!file) {
            m_view.AddLog(QStringLiteral("Skipped \"%1\": %2").arg(path, reason), LogColor::Red,
                          false);
            // Not tried again until it changes.
            m_ledger.Take(path, size, modified);
            ledgerChanged = true;
            continue;
        }
        file->output = OutputFor(*file);
        m_takenAs.insert(path, TakenState{size, modified});
        m_queue.push_back(*file);
        m_underWay.insert(path);
    }
    if (ledgerChanged)
        SaveLedger();
    if (m_stopping)
        return;
    if (!m_queue.empty()) {
        if (!m_run)
            StartRun();
        else if (!m_run->Ended() && m_run->AddFiles(m_queue)) {
            m_queue.clear();
            m_recorded.resize(m_run->Records().size(), false);
        }
    }
    if (!m_ready.isEmpty())
        m_readyTimer.start();
}

QString WatchSession::OutputFor(const RunFile& file) const {
    // The file's folder below the watched one, mirrored: camera folders' IMG_0001.mp4 each
    // keep their own output.
    const QString below = QDir(m_settings.folder).relativeFilePath(QFileInfo(file.path).path());
    const QString folder =
        QDir::cleanPath(m_settings.outputFolder + QLatin1Char('/') + below) + QLatin1Char('/');
    RunFile mirrored = file;
    mirrored.output.reset();
    const QString output = OutputPathOf(mirrored, folder, m_settings.run.extension);
    // a.avi wrote a.mp4 before: a.mkv arriving later gets a name of its own, not a.avi's.
    QString candidate = output;
    auto writtenFromAnother = [&](const QString& name) {
        const QString writer = m_ledger.SourceOf(name);
        return !writer.isEmpty() && writer != file.path;
    };
    for (int number = 2; writtenFromAnother(candidate); ++number)
        candidate = NumberedOutput(output, number);
    return candidate;
}

void WatchSession::StartRun() {
    std::vector<RunFile> files = std::exchange(m_queue, {});
    const int slots = std::max(1, std::min<int>(m_settings.filesAtOnce, int(files.size())));
    m_encoders.clear();
    std::vector<MediaEncoder*> encoders;
    for (int i = 0; i < slots; ++i) {
        m_encoders.push_back(m_settings.encoderFactory());
        if (m_settings.stallLimitMs > 0)
            m_encoders.back()->SetStallLimit(m_settings.stallLimitMs);
        encoders.push_back(m_encoders.back().get());
    }
    m_decoder = m_settings.decoderFactory();
    m_recorded.assign(files.size(), false);
    RunView& view = *this;
    m_run =
        std::make_unique<RunMachine>(encoders, *m_decoder, view, std::move(files), m_settings.run);
    connect(m_run.get(), &RunMachine::FilesChanged, this, &WatchSession::RecordEnded);
    connect(m_run.get(), &RunMachine::Over, this, &WatchSession::RunOverNow);
    m_run->Begin();
}

void WatchSession::RecordEnded() {
    const std::vector<FileRecord>& records = m_run->Records();
    bool changed = false;
    for (std::size_t i = 0; i < records.size() && i < m_recorded.size(); ++i) {
        const FileRecord& record = records[i];
        // A stopped file is converted again at the next start; one never taken up likewise.
        if (m_recorded[i] || record.outcome == FileOutcome::Pending ||
            record.outcome == FileOutcome::Stopped)
            continue;
        m_recorded[i] = true;
        // A file that failed (a full disk, say) or was skipped (its output's name held by a
        // file the watch did not write) is tried again at the next start, not before it
        // changes while this watch goes on.
        WatchLedger& kept = record.outcome == FileOutcome::Converted ? m_ledger : m_failedHere;
        // As it was taken: one replaced while it converted differs, and is taken again.
        const auto taken = m_takenAs.constFind(record.file.path);
        if (taken != m_takenAs.constEnd())
            kept.Take(record.file.path, taken->size, taken->modifiedMs);
        if (record.outcome == FileOutcome::Converted)
            m_ledger.AddOutput(QDir::cleanPath(record.output), record.file.path);
        changed = true;
    }
    if (changed)
        SaveLedger();
}

void WatchSession::RunOverNow() {
    RecordEnded();
    QStringList changed;
    for (const FileRecord& record : m_run->Records()) {
        const QString& path = record.file.path;
        m_underWay.remove(path);
        const TakenState taken = m_takenAs.take(path);
        qint64 size = 0;
        qint64 modified = 0;
        // Replaced while it was converted: the new file is one to take.
        if (record.outcome != FileOutcome::Stopped && FolderWatcher::Look(path, size, modified) &&
            (size != taken.size || modified != taken.modifiedMs))
            changed.append(path);
    }
    if (!m_stopping)
        for (const QString& path : changed) {
            qint64 size = 0;
            qint64 modified = 0;
            if (FolderWatcher::Look(path, size, modified))
                Seen(path, size, modified);
        }
    // The machine is still in its own call: it goes once that has returned.
    QTimer::singleShot(0, this, [this] {
        m_run.reset();
        m_decoder.reset();
        m_encoders.clear();
        if (m_stopping)
            Q_EMIT Ended();
        else
            TakeReadyFiles();
    });
}

bool WatchSession::SaveLedger() {
    QString error;
    if (SaveFileSafely(m_settings.ledgerFile, m_ledger.ToJson(), &error, FileLinks::NotFollowed))
        return true;
    m_view.AddLog(QStringLiteral("The record of what was converted cannot be saved to %1: %2")
                      .arg(m_settings.ledgerFile, error),
                  LogColor::Red, false);
    return false;
}

void WatchSession::AddLog(const QString& text, LogColor color, bool bold) {
    m_view.AddLog(text, color, bold);
}

void WatchSession::SetRunningFiles(const QList<RunningFile>& files) {
    m_view.SetRunningFiles(files);
}

#include "jobs/RunJournalStore.h"

#include "common/SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QString JournalPrefix = QStringLiteral("run-");
const QString JournalSuffix = QStringLiteral(".json");
const QString DamagedSuffix = QStringLiteral(".damaged");
// A journal is a few hundred bytes a file.
constexpr qint64 MaxJournalBytes = 64 * 1024 * 1024;

QString WithDelimiter(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

int OpenFolder(const QString& folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The temporary files of journal saves (SaveFileSafely) that a killed program left: removed
// when no program holds the folder, so none is saving there now.
void ClearCutShortSaves(const QString& folder) {
    const int descriptor = OpenFolder(folder);
    if (descriptor < 0)
        return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        static const QRegularExpression pattern(QStringLiteral("^\\.rs-[0-9a-z]+\\.tmp$"));
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral(".rs-*.tmp")}, QDir::Files | QDir::Hidden))
            if (pattern.match(name).hasMatch())
                QFile::remove(WithDelimiter(folder) + name);
    }
    ::close(descriptor); // the lock goes with it
}

std::unique_ptr<QLockFile> LockFor(const QString& journal) {
    auto lock = std::make_unique<QLockFile>(journal + QStringLiteral(".lock"));
    // Held for the whole run, however long: only a holder that is gone makes it stale.
    lock->setStaleLockTime(0);
    return lock;
}

// Sets a journal that cannot be read aside, where the user may still look at it; the line
// says why and where.
QString SetAside(HeldJournal& held, const QString& problem) {
    const QString aside = held.Path() + DamagedSuffix;
    QFile::remove(aside);
    QString line = QStringLiteral("The journal of an interrupted run \"%1\" cannot be read: %2.")
                       .arg(held.Path(), problem);
    if (QFile::rename(held.Path(), aside))
        line += QStringLiteral(" It was set aside as \"%1\".").arg(aside);
    else
        QFile::remove(held.Path());
    held.Remove();
    return line;
}
} // namespace

QString RunJournalFolder() {
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return WithDelimiter(appData) + QStringLiteral("Quenvale/Reelsmith/runs/");
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG says a relative XDG_STATE_HOME is invalid and is to be ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return WithDelimiter(state) + QStringLiteral("Reelsmith/runs/");
}

HeldJournal::HeldJournal(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path)), m_lock(std::move(lock)),
      m_folder(OpenFolder(QFileInfo(m_path).absolutePath())) {
    if (m_folder >= 0)
        (void)::flock(m_folder, LOCK_SH);
}

HeldJournal::~HeldJournal() {
    if (m_folder >= 0)
        ::close(m_folder);
}

std::unique_ptr<HeldJournal> HeldJournal::Create(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder \"%1\"").arg(folder);
        return nullptr;
    }
    // Named by the start, so the latest sorts first; the process keeps two starts of one
    // millisecond apart.
    const QString path =
        WithDelimiter(folder) + JournalPrefix +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
        QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + JournalSuffix;
    auto lock = LockFor(path);
    if (!lock->tryLock(0)) {
        if (error)
            *error = lock->error() == QLockFile::PermissionError
                         ? QStringLiteral("cannot write in the folder \"%1\"").arg(folder)
                         : QStringLiteral("cannot lock \"%1\"").arg(path);
        return nullptr;
    }
    return std::unique_ptr<HeldJournal>(new HeldJournal(path, std::move(lock)));
}

std::unique_ptr<HeldJournal> HeldJournal::Take(const QString& path) {
    auto lock = LockFor(path);
    if (!lock->tryLock(0))
        return nullptr;
    return std::unique_ptr<HeldJournal>(new HeldJournal(path, std::move(lock)));
}

bool HeldJournal::Save(const RunJournal& journal, QString* error) {
    // A link standing in the journal's place could lead anywhere: it is replaced, not gone
    // through.
    return SaveFileSafely(m_path, JournalText(journal), error, FileLinks::NotFollowed);
}

void HeldJournal::Remove() {
    QFile::remove(m_path);
    m_lock->unlock(); // removes the lock file
}

InterruptedRun FindInterruptedRun(const QString& folder) {
    InterruptedRun found;
    ClearCutShortSaves(folder);
    QStringList names = QDir(folder).entryList({JournalPrefix + QLatin1Char('*') + JournalSuffix},
                                               QDir::Files | QDir::Hidden, QDir::Name);
    std::reverse(names.begin(), names.end()); // the latest first
    for (const QString& name : names) {
        const QString path = WithDelimiter(folder) + name;
        std::unique_ptr<HeldJournal> held = HeldJournal::Take(path);
        if (!held) {
            if (found.busyJournal.isEmpty()) {
                found.busyJournal = path;
                (void)LockFor(path)->getLockInfo(&found.busyProcess, nullptr, nullptr);
            }
            continue;
        }
        QByteArray text;
        QString error;
        // A journal names files to remove and outputs to write: one that is a link may have
        // been put there by anyone and is set aside unread.
        if (!ReadSmallFile(path, MaxJournalBytes, text, &error, FileLinks::NotFollowed)) {
            // Gone since the listing: its run ended in order meanwhile.
            if (!QFileInfo::exists(path)) {
                held->Remove();
                continue;
            }
            found.setAside.append(SetAside(*held, error));
            continue;
        }
        JournalReading reading = ReadJournal(text);
        if (!reading.journal) {
            found.setAside.append(SetAside(*held, reading.problem));
            continue;
        }
        SettleFilesUnderWay(*reading.journal);
        if (RestOf(*reading.journal).files.empty()) {
            held->Remove(); // ended after its last file, before it could say so
            continue;
        }
        found.held = std::move(held);
        found.journal = std::move(*reading.journal);
        found.busyJournal.clear();
        found.busyProcess = 0;
        return found;
    }
    return found;
}

QStringList RemovePartialOutputs(const RunJournal& journal) {
    QStringList lines;
    for (const JournalFile& entry : journal.files) {
        if (entry.partialOutput.isEmpty() || entry.state == JournalState::Converted)
            continue;
        const QFileInfo partial(entry.partialOutput);
        if (partial.exists() && partial.size() == entry.partialSize &&
            partial.lastModified().toMSecsSinceEpoch() == entry.partialModifiedMs &&
            QFile::remove(entry.partialOutput))
            lines.append(QStringLiteral("The unfinished output \"%1\" of the interrupted run was "
                                        "removed.")
                             .arg(entry.partialOutput));
    }
    return lines;
}

qint64 InodeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return static_cast<qint64>(status.st_ino);
}

void SettleFilesUnderWay(RunJournal& journal) {
    for (JournalFile& entry : journal.files) {
        if (entry.state != JournalState::Running || entry.output.isEmpty())
            continue;
        const qint64 inode = InodeOf(entry.output);
        if (inode == 0 || inode == entry.outputInodeBefore)
            continue;
        if (!journal.stopping) {
            entry.state = JournalState::Converted;
            continue;
        }
        // Only an output that was new is ever kept cut short.
        if (entry.outputInodeBefore != 0 || !entry.partialOutput.isEmpty())
            continue;
        const QFileInfo partial(entry.output);
        entry.partialOutput = entry.output;
        entry.partialSize = partial.size();
        entry.partialModifiedMs = partial.lastModified().toMSecsSinceEpoch();
    }
}

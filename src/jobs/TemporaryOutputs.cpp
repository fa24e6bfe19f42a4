#include "jobs/TemporaryOutputs.h"

#include "jobs/RunJournalStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString Prefix = QStringLiteral(".rs-");
// The settings and list documents' own temporaries end in ".tmp"; those belong to a save
// that may be under way in another window and are never taken for an output's.
const QString DocumentSuffix = QStringLiteral(".tmp");
const QString RecordSuffix = QStringLiteral(".names");
// A record names a few outputs a file; one far larger is not ours to read.
constexpr qint64 MaxRecordBytes = 4 * 1024 * 1024;

QString CanonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

QString RandomHex() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                    QLatin1Char('0'));
}
} // namespace

TemporaryOutputs::TemporaryOutputs(QString recordFolder)
    : m_recordFolder(std::move(recordFolder)) {}

TemporaryOutputs::~TemporaryOutputs() {
    for (const int descriptor : std::as_const(m_claims))
        ::close(descriptor); // the lock goes with it
    if (m_record < 0)
        return;
    // A name whose file is still there (a job the program could not finish) stays recorded
    // for the next run in its folder to clear.
    const bool anyLeft = std::any_of(m_given.begin(), m_given.end(),
                                     [](const QString& path) { return QFileInfo::exists(path); });
    if (!anyLeft)
        QFile::remove(m_recordPath);
    ::close(m_record);
}

QString TemporaryOutputs::DefaultRecordFolder() {
    QString runs = RunJournalFolder();
    if (runs.endsWith(QLatin1Char('/')))
        runs.chop(1);
    return QFileInfo(runs).path() + QStringLiteral("/temporaries/");
}

bool TemporaryOutputs::IsTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.rs-[0-9a-f]{8}(\\.[^./]*)?$"));
    return pattern.match(fileName).hasMatch() && !fileName.endsWith(DocumentSuffix);
}

bool TemporaryOutputs::Record(const QString& path) {
    if (m_record < 0) {
        if (m_recordFolder.isEmpty() || !QDir().mkpath(m_recordFolder))
            return false;
        m_recordPath = QDir(m_recordFolder)
                           .filePath(QString::number(::getpid()) + QLatin1Char('-') + RandomHex() +
                                     RecordSuffix);
        m_record = ::open(QFile::encodeName(m_recordPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_record < 0)
            return false;
        (void)::flock(m_record, LOCK_EX);
    }
    const QByteArray line = QFile::encodeName(path) + '\n';
    // Written down and on the disk before the converter creates the file: a power cut leaves
    // no file of ours that no record names.
    return ::write(m_record, line.constData(), std::size_t(line.size())) == line.size() &&
           ::fdatasync(m_record) == 0;
}

void TemporaryOutputs::ClearLeftovers(const QString& folder) {
    const QString here = CanonicalFolder(folder);
    const QDir records(m_recordFolder);
    for (const QString& name : records.entryList({QLatin1Char('*') + RecordSuffix}, QDir::Files)) {
        const QString recordPath = records.filePath(name);
        if (recordPath == m_recordPath)
            continue;
        const int descriptor =
            ::open(QFile::encodeName(recordPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // Its program still lives (and may still be writing): nothing of it is a leftover.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            continue;
        }
        QFile record;
        QByteArray text;
        if (record.open(descriptor, QIODevice::ReadOnly) && record.size() <= MaxRecordBytes)
            text = record.readAll();
        bool anyLeft = false;
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            const QString path = QFile::decodeName(line);
            const QFileInfo info(path);
            if (!info.exists())
                continue;
            if (CanonicalFolder(info.absolutePath()) == here && IsTemporaryName(info.fileName()) &&
                QFile::remove(path))
                ++m_removed;
            else
                anyLeft = true;
        }
        if (!anyLeft)
            QFile::remove(recordPath);
        record.close();
        ::close(descriptor);
    }
}

void TemporaryOutputs::Claim(const QString& folder) {
    const QString key = CanonicalFolder(folder);
    if (m_claims.contains(key))
        return;
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return; // the converter will say why it cannot write there
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        ClearLeftovers(folder);
    // From exclusive to shared, or shared beside other runs: either way the folder is held.
    (void)::flock(descriptor, LOCK_SH);
    m_claims.insert(key, descriptor);
}

QString TemporaryOutputs::NameFor(const QString& output) {
    const QFileInfo info(output);
    const QString folder = info.absolutePath();
    Claim(folder);
    const QString suffix =
        info.fileName().contains(QLatin1Char('.')) ? QLatin1Char('.') + info.suffix() : QString();
    for (;;) {
        const QString candidate = folder + QLatin1Char('/') + Prefix + RandomHex() + suffix;
        if (QFileInfo::exists(candidate))
            continue;
        if (Record(candidate))
            m_given.append(candidate);
        return candidate;
    }
}

QString ResolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder == QLatin1String("/") ? folder + info.fileName()
                                        : folder + QLatin1Char('/') + info.fileName();
}

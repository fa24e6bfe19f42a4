#include "jobs/TemporaryOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString Prefix = QStringLiteral(".rs-");
// The settings and list documents' own temporaries end in ".tmp"; those belong to a save
// that may be under way in another window and are never taken for an output's.
const QString DocumentSuffix = QStringLiteral(".tmp");
} // namespace

TemporaryOutputs::~TemporaryOutputs() {
    for (const int descriptor : std::as_const(m_claims))
        ::close(descriptor); // the lock goes with it
}

bool TemporaryOutputs::IsTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.rs-[0-9a-f]{8}(\\.[^./]*)?$"));
    return pattern.match(fileName).hasMatch() && !fileName.endsWith(DocumentSuffix);
}

void TemporaryOutputs::Claim(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString key = canonical.isEmpty() ? folder : canonical;
    if (m_claims.contains(key))
        return;
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return; // the converter will say why it cannot write there
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        const QStringList leftovers =
            QDir(folder).entryList({Prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
        for (const QString& name : leftovers)
            if (IsTemporaryName(name) && QFile::remove(folder + QLatin1Char('/') + name))
                ++m_removed;
    }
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
        const QString candidate = folder + QLatin1Char('/') + Prefix +
                                  QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                           8, 16, QLatin1Char('0')) +
                                  suffix;
        if (!QFileInfo::exists(candidate))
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

/*
 * Keeps a watch's record of what it has done. Taken sources are stored with the size and
 * modification time they had when taken. Written outputs are stored with their source and the
 * size, nanosecond modification time and inode found just after writing. Taken lets an unchanged
 * file be skipped later, and StillWrittenFrom tells whether what stands at an output path is still
 * the file written from that source. ToJson and Read move the record to and from compact JSON.
 * Read accepts the current format and version 1, and replaces the record only when the whole text
 * is valid and belongs to the same folder pair.
 */
#include "watch/WatchLedger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

// Uses lstat, so a symbolic link is examined itself; a missing path or anything that is not a
// regular file yields the default FileIdentity.
WatchLedger::FileIdentity WatchLedger::IdentityOf(const QString& path) {
    struct stat status {};
    // The link itself: a link put where an output was is not that output.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    // Modification time in nanoseconds: tv_sec 2 and tv_nsec 5 give 2000000005.
    return {qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec),
            qint64(status.st_ino)};
}

// Both size and time must match; a source rewritten since it was taken counts as new.
bool WatchLedger::Taken(const QString& path, qint64 size, qint64 modifiedMs) const {
    const auto found = m_taken.constFind(path);
    return found != m_taken.constEnd() && found->size == size && found->modifiedMs == modifiedMs;
}

void WatchLedger::Take(const QString& path, qint64 size, qint64 modifiedMs) {
    // A later Take of the same path replaces the earlier state.
    m_taken.insert(path, State{size, modifiedMs});
}

void WatchLedger::Untake(const QString& path) {
    m_taken.remove(path);
}

void WatchLedger::AddOutput(const QString& output, const QString& source) {
    // The identity is read now, so this must be called once the output is fully written.
    m_outputs.insert(output, Output{source, IdentityOf(output)});
}

bool WatchLedger::StillWrittenFrom(const QString& output, const QString& source) const {
    const auto found = m_outputs.constFind(output);
    // Entries read from a version-1 record have an empty source and never count; nor does a
    // recorded identity with a negative size.
    if (found == m_outputs.constEnd() || found->source.isEmpty() || found->source != source ||
        found->written.size < 0)
        return false;
    // Size, nanosecond time and inode must all match, so a file replaced, rewritten or put there
    // since fails the check.
    return IdentityOf(output) == found->written;
}

QByteArray WatchLedger::ToJson() const {
    QJsonArray taken;
    for (auto it = m_taken.constBegin(); it != m_taken.constEnd(); ++it)
        taken.append(QJsonObject{{QStringLiteral("path"), it.key()},
                                 {QStringLiteral("size"), it->size},
                                 {QStringLiteral("modified"), it->modifiedMs}});
    QJsonArray outputs;
    for (auto it = m_outputs.constBegin(); it != m_outputs.constEnd(); ++it)
        outputs.append(
            QJsonObject{{QStringLiteral("path"), it.key()},
                        {QStringLiteral("source"), it->source},
                        {QStringLiteral("size"), it->written.size},
                        // Nanoseconds since 1970 are past what a JSON number holds exactly.
                        {QStringLiteral("modifiedNs"), QString::number(it->written.modifiedNs)},
                        {QStringLiteral("inode"), it->written.inode}});
    // The folder pair is stored so Read can refuse a record written for other folders.
    const QJsonObject root{{QStringLiteral("version"), FormatVersion},
                           {QStringLiteral("folder"), m_folder},
                           {QStringLiteral("outputFolder"), m_outputFolder},
                           {QStringLiteral("taken"), taken},
                           {QStringLiteral("outputs"), outputs}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Builds the new maps locally and installs them only at the end, so any failure leaves the current
// record untouched; error is filled only when given.
bool WatchLedger::Read(const QByteArray& text, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("it is damaged"));
    const QJsonObject root = document.object();
    // A missing or non-numeric version reads as -1 and is reported as another version.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version != FormatVersion && version != 1)
        return fail(QStringLiteral("it is of another version (%1)").arg(version));
    if (root.value(QStringLiteral("folder")).toString() != m_folder ||
        root.value(QStringLiteral("outputFolder")).toString() != m_outputFolder)
        return fail(QStringLiteral("it belongs to other folders"));
    QHash<QString, State> taken;
    for (const QJsonValue& entry : root.value(QStringLiteral("taken")).toArray()) {
        const QJsonObject file = entry.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const QJsonValue size = file.value(QStringLiteral("size"));
        const QJsonValue modified = file.value(QStringLiteral("modified"));
        // A single malformed entry fails the whole read rather than dropping just that entry.
        if (path.isEmpty() || !size.isDouble() || !modified.isDouble())
            return fail(QStringLiteral("it is damaged"));
        taken.insert(path, State{static_cast<qint64>(size.toDouble()),
                                 static_cast<qint64>(modified.toDouble())});
    }
    QHash<QString, Output> outputs;
    for (const QJsonValue& entry : root.value(QStringLiteral("outputs")).toArray()) {
        // Version-1 outputs are bare path strings, kept with an empty Output, so StillWrittenFrom
        // is false for each of them.
        if (version == 1) {
            // Names only: what stands there cannot be told from a file put there since.
            if (!entry.isString())
                return fail(QStringLiteral("it is damaged"));
            outputs.insert(entry.toString(), Output{});
            continue;
        }
        const QJsonObject output = entry.toObject();
        const QString path = output.value(QStringLiteral("path")).toString();
        const QJsonValue size = output.value(QStringLiteral("size"));
        bool modifiedRead = false;
        // The time is stored as decimal text, so it is parsed as a 64-bit integer; non-numeric
        // text fails the read.
        const qint64 modified =
            output.value(QStringLiteral("modifiedNs")).toString().toLongLong(&modifiedRead);
        const QJsonValue inode = output.value(QStringLiteral("inode"));
        if (!entry.isObject() || path.isEmpty() || !size.isDouble() || !modifiedRead ||
            !inode.isDouble())
            return fail(QStringLiteral("it is damaged"));
        outputs.insert(path, Output{output.value(QStringLiteral("source")).toString(),
                                    {static_cast<qint64>(size.toDouble()), modified,
                                     static_cast<qint64>(inode.toDouble())}});
    }
    // Both maps are replaced together only after every entry has been checked.
    m_taken = std::move(taken);
    m_outputs = std::move(outputs);
    return true;
}

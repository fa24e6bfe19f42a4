#include "watch/WatchLedger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool WatchLedger::Taken(const QString& path, qint64 size, qint64 modifiedMs) const {
    const auto found = m_taken.constFind(path);
    return found != m_taken.constEnd() && found->size == size && found->modifiedMs == modifiedMs;
}

void WatchLedger::Take(const QString& path, qint64 size, qint64 modifiedMs) {
    m_taken.insert(path, State{size, modifiedMs});
}

void WatchLedger::Untake(const QString& path) {
    m_taken.remove(path);
}

QByteArray WatchLedger::ToJson() const {
    QJsonArray taken;
    for (auto it = m_taken.constBegin(); it != m_taken.constEnd(); ++it)
        taken.append(QJsonObject{{QStringLiteral("path"), it.key()},
                                 {QStringLiteral("size"), it->size},
                                 {QStringLiteral("modified"), it->modifiedMs}});
    QJsonArray outputs;
    for (const QString& output : m_outputs)
        outputs.append(output);
    const QJsonObject root{{QStringLiteral("version"), FormatVersion},
                           {QStringLiteral("folder"), m_folder},
                           {QStringLiteral("outputFolder"), m_outputFolder},
                           {QStringLiteral("taken"), taken},
                           {QStringLiteral("outputs"), outputs}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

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
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version != FormatVersion)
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
        if (path.isEmpty() || !size.isDouble() || !modified.isDouble())
            return fail(QStringLiteral("it is damaged"));
        taken.insert(path, State{static_cast<qint64>(size.toDouble()),
                                 static_cast<qint64>(modified.toDouble())});
    }
    QSet<QString> outputs;
    for (const QJsonValue& entry : root.value(QStringLiteral("outputs")).toArray()) {
        if (!entry.isString())
            return fail(QStringLiteral("it is damaged"));
        outputs.insert(entry.toString());
    }
    m_taken = std::move(taken);
    m_outputs = std::move(outputs);
    return true;
}

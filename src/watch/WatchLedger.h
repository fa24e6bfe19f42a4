#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// What a watch folder has done, kept across restarts: each source taken (by path, size and
// modification time, so a file replaced by a new one under the same name is taken again,
// and an unchanged one never twice) and the outputs written, which are never taken as
// sources even when they land inside the watched folder.
class WatchLedger {
public:
    static constexpr int FormatVersion = 1;

    // The folder and output folder it belongs to: a ledger of another pair is not this one's.
    WatchLedger(QString folder, QString outputFolder)
        : m_folder(std::move(folder)), m_outputFolder(std::move(outputFolder)) {}

    // Whether the file, as it is now, was taken already.
    bool Taken(const QString& path, qint64 size, qint64 modifiedMs) const;
    // A source was taken: converted, or skipped for good (not a media file).
    void Take(const QString& path, qint64 size, qint64 modifiedMs);
    // A source that turned out not to be taken after all (the run was stopped before it).
    void Untake(const QString& path);
    void AddOutput(const QString& path) { m_outputs.insert(path); }
    bool IsOutput(const QString& path) const { return m_outputs.contains(path); }
    int TakenCount() const { return static_cast<int>(m_taken.size()); }

    QByteArray ToJson() const;
    // The ledger in text written by ToJson for the same folders; false with the reason when
    // the text is damaged, of another format version, or of other folders.
    bool Read(const QByteArray& text, QString* error);

private:
    struct State {
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    QString m_folder;
    QString m_outputFolder;
    QHash<QString, State> m_taken;
    QSet<QString> m_outputs;
};

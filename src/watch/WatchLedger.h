#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// What a watch folder has done, kept across restarts: each source taken (by path, size and
// modification time, so a file replaced by a new one under the same name is taken again,
// and an unchanged one never twice) and the outputs written, which are never taken as
// sources even when they land inside the watched folder.
class WatchLedger {
public:
    // 2: outputs are kept with what the watch wrote (size, modification time, inode) and the
    // source they came from; 1 kept their names only.
    static constexpr int FormatVersion = 2;

    // What stands at a path: a file is the one the watch wrote only while it is unchanged.
    struct FileIdentity {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        qint64 inode = -1;
        bool operator==(const FileIdentity& other) const {
            return size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
        }
    };
    // The file at path now; size -1 when there is none.
    static FileIdentity IdentityOf(const QString& path);

    // The folder and output folder it belongs to: a ledger of another pair is not this one's.
    WatchLedger(QString folder, QString outputFolder)
        : m_folder(std::move(folder)), m_outputFolder(std::move(outputFolder)) {}

    // Whether the file, as it is now, was taken already.
    bool Taken(const QString& path, qint64 size, qint64 modifiedMs) const;
    // A source was taken: converted, or skipped for good (not a media file).
    void Take(const QString& path, qint64 size, qint64 modifiedMs);
    // A source that turned out not to be taken after all (the run was stopped before it).
    void Untake(const QString& path);
    // The watch wrote output from source: remembered as the file that stands there now.
    void AddOutput(const QString& output, const QString& source);
    // Whether the watch wrote a file of that name (never taken as a source, whatever it
    // holds now).
    bool IsOutput(const QString& path) const { return m_outputs.contains(path); }
    // Whether the file at output is still exactly what the watch wrote there from source:
    // only such a file may be replaced by a new version of that source. A file put there
    // since (the user's own), or an output of another source, is not.
    bool StillWrittenFrom(const QString& output, const QString& source) const;
    // The source an output was written from; empty when the watch wrote none there.
    QString SourceOf(const QString& output) const { return m_outputs.value(output).source; }
    int TakenCount() const { return static_cast<int>(m_taken.size()); }

    QByteArray ToJson() const;
    // The ledger in text written by ToJson for the same folders (or by the format before it,
    // whose outputs are kept by name only and so are never replaced); false with the reason
    // when the text is damaged, of an unknown format version, or of other folders.
    bool Read(const QByteArray& text, QString* error);

private:
    struct State {
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    struct Output {
        QString source; // empty: not known (a ledger of the first format)
        FileIdentity written;
    };
    QString m_folder;
    QString m_outputFolder;
    QHash<QString, State> m_taken;
    QHash<QString, Output> m_outputs;
};

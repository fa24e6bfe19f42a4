/*
 * Carries out New, Open and Save of the file list and handles paths given from outside, through
 * the pane's Clear and Add and the message boxes in Needs. Every document is read through Read,
 * which loads a bounded number of bytes, rejects bytes that are not text, warns when entries were
 * left out and makes each entry absolute against the document's folder. Open and AddGivenPaths
 * both clear the list before adding a document's entries, and they pass those entries as
 * documentEntries so the adding step can tell them apart from names given directly.
 */
#include "filelist/ListDocumentCommands.h"

#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "common/SafeFile.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListPane.h"
#include "filelist/ListDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <utility>

ListDocumentCommands::ListDocumentCommands(Needs needs, QWidget* owner)
    : QObject(owner), m_needs(std::move(needs)), m_owner(owner) {}

void ListDocumentCommands::New() {
    m_needs.list->Clear();
}

// Shows an error and fails when the file cannot be read within MaxDocumentBytes or is not text. A
// warning about left-out entries does not make it fail. entries is replaced only when reading
// succeeds.
bool ListDocumentCommands::Read(const QString& path, QStringList& entries) {
    QByteArray bytes;
    QString error;
    if (!ReadSmallFile(path, MaxDocumentBytes, bytes, &error)) {
        m_needs.messageBoxes->Show(m_owner, CannotOpenFileText(path, error),
                                   QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return false;
    }
    const ListDocumentReading reading = ReadListDocumentBytes(bytes);
    if (!reading.isText) {
        m_needs.messageBoxes->Show(m_owner, NotAFileListText(path), QStringLiteral("Error"),
                                   MessageBoxes::Icon::Error);
        return false;
    }
    // The document itself stays as it is: what is left out is only not added now.
    if (reading.leftOut > 0)
        m_needs.messageBoxes->Show(m_owner, TooManyEntriesText(path), QStringLiteral("Warning"),
                                   MessageBoxes::Icon::Warning);
    // A relative entry names a file beside the document, wherever the program was started:
    // the rows hold full paths.
    const QDir folder = QFileInfo(path).absoluteDir();
    entries.clear();
    for (const QString& entry : reading.entries)
        entries.append(entry.isEmpty() ? entry : QFileInfo(folder, entry).absoluteFilePath());
    return true;
}

void ListDocumentCommands::Open() {
    const QString path =
        m_needs.pickListDocument ? m_needs.pickListDocument(m_owner, false) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QStringList entries;
    if (!Read(path, entries))
        return;
    New();
    m_needs.list->Add(entries, QSet<QString>(entries.begin(), entries.end()));
}

void ListDocumentCommands::AddGivenPaths(const QStringList& paths) {
    QStringList toAdd;
    QSet<QString> documentEntries;
    bool listReplaced = false;
    // Given a.mp4, x.fls and y.fls, the list is cleared once at x.fls, and a.mp4 plus both
    // documents' entries then go to a single Add. A document that fails to read clears nothing.
    for (const QString& path : paths) {
        if (!IsListDocumentName(path) || !QFileInfo(path).isFile()) {
            toAdd.append(path);
            continue;
        }
        QStringList entries;
        if (!Read(path, entries))
            continue;
        // A document replaces the list, as File > Open does; several documents add up.
        if (!listReplaced)
            New();
        listReplaced = true;
        toAdd += entries;
        documentEntries.unite(QSet<QString>(entries.begin(), entries.end()));
    }
    // When every given path was a document that failed to read, the list stays as it was.
    if (toAdd.isEmpty())
        return;
    m_needs.list->Add(toAdd, documentEntries);
}

void ListDocumentCommands::Save() {
    const QString path =
        m_needs.pickListDocument ? m_needs.pickListDocument(m_owner, true) : QString();
    const FileListModel& files = *m_needs.list->Files();
    if (path.isEmpty() || files.rowCount() == 0)
        return;
    QStringList entries;
    for (const FileRow& row : files.rows())
        entries.append(row.path());
    // A name with a line break stops the save before anything is written, with the same error box
    // as a failed write. A cancelled dialog or an empty list writes nothing.
    QString error;
    const QString unsaveable = FirstUnsaveableEntry(entries);
    if (!unsaveable.isEmpty())
        error = UnsaveableEntryText(unsaveable);
    // Written whole or not at all: a full disk never leaves half a list behind.
    if (!error.isEmpty() || !SaveFileSafely(path, ListDocumentBytes(entries), &error))
        m_needs.messageBoxes->Show(m_owner, CannotCreateFileText(path, error),
                                   QStringLiteral("Error"), MessageBoxes::Icon::Error);
}

#include "app/unit_Main.h"
#include "common/FileErrorTexts.h"
#include "common/MessageBoxes.h"
#include "common/SafeFile.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListDocument.h"

#include <QFileInfo>

void Tfrm_Main::New1Click() {
    if (m_files->rowCount() == 0)
        return;
    SelectAll1Click();
    btn_RemoveClick();
}

bool Tfrm_Main::ReadListDocument(const QString& path, QStringList& entries) {
    QByteArray bytes;
    QString error;
    if (!ReadSmallFile(path, MaxDocumentBytes, bytes, &error)) {
        m_services.messageBoxes->Show(this, CannotOpenFileText(path, error),
                                      QStringLiteral("Error"), MessageBoxes::Icon::Error);
        return false;
    }
    const ListDocumentReading reading = ReadListDocumentBytes(bytes);
    if (!reading.isText) {
        m_services.messageBoxes->Show(this, NotAFileListText(path), QStringLiteral("Error"),
                                      MessageBoxes::Icon::Error);
        return false;
    }
    // The document itself stays as it is: what is left out is only not added now.
    if (reading.leftOut > 0)
        m_services.messageBoxes->Show(this, TooManyEntriesText(path), QStringLiteral("Warning"),
                                      MessageBoxes::Icon::Warning);
    entries = reading.entries;
    return true;
}

void Tfrm_Main::Open1Click() {
    drop_List->DroppedFiles.clear();
    const QString path =
        m_services.pickListDocument ? m_services.pickListDocument(this, false) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QStringList entries;
    if (!ReadListDocument(path, entries))
        return;
    New1Click();
    drop_List->DroppedFiles = entries;
    AddFiles();
}

void Tfrm_Main::AddGivenPaths(const QStringList& paths) {
    QStringList toAdd;
    bool listReplaced = false;
    for (const QString& path : paths) {
        if (!IsListDocumentName(path) || !QFileInfo(path).isFile()) {
            toAdd.append(path);
            continue;
        }
        QStringList entries;
        if (!ReadListDocument(path, entries))
            continue;
        // A document replaces the list, as File > Open does; several documents add up.
        if (!listReplaced)
            New1Click();
        listReplaced = true;
        toAdd += entries;
    }
    if (toAdd.isEmpty())
        return;
    drop_List->DroppedFiles = toAdd;
    AddFiles();
}

void Tfrm_Main::Save1Click() {
    drop_List->DroppedFiles.clear();
    const QString path =
        m_services.pickListDocument ? m_services.pickListDocument(this, true) : QString();
    if (!path.isEmpty() && m_files->rowCount() > 0) {
        for (const FileRow& row : m_files->rows())
            drop_List->DroppedFiles.append(row.path());
        QString error;
        const QString unsaveable = FirstUnsaveableEntry(drop_List->DroppedFiles);
        if (!unsaveable.isEmpty())
            error = UnsaveableEntryText(unsaveable);
        // Written whole or not at all: a full disk never leaves half a list behind.
        if (!error.isEmpty() ||
            !SaveFileSafely(path, ListDocumentBytes(drop_List->DroppedFiles), &error))
            m_services.messageBoxes->Show(this, CannotCreateFileText(path, error),
                                          QStringLiteral("Error"), MessageBoxes::Icon::Error);
    }
    drop_List->DroppedFiles.clear();
}

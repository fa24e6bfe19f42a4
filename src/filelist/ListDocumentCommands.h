#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class FileListPane;
class MessageBoxes;
class QWidget;

// File > New, Open and Save of the file list, and the paths given from outside (the command
// line, another start of the program), among which a list document opens as File > Open does.
class ListDocumentCommands : public QObject {
    Q_OBJECT
public:
    struct Needs {
        FileListPane* list = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        // The open (save false) and save dialogs: the chosen file, or an empty text.
        std::function<QString(QWidget* owner, bool save)> pickListDocument;
    };

    ListDocumentCommands(Needs needs, QWidget* owner);

    void New();
    void Open();
    void Save();
    void AddGivenPaths(const QStringList& paths);
    // Reads a list document's entries; says "Cannot open file" and returns false on failure.
    bool Read(const QString& path, QStringList& entries);

private:
    Needs m_needs;
    QWidget* m_owner;
};

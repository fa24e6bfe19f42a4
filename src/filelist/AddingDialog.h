#pragma once

#include "filelist/AddingJob.h"
#include "filelist/DroppedFile.h"
#include "filelist/FileSort.h"

#include <QDialog>
#include <QSet>
#include <QTimer>
#include <memory>

class FileListModel;
class MessageBoxes;
class QLabel;
class QPushButton;
class QThread;

// The small modal window shown while paths are expanded and probed. The work runs in an
// AddingJob on a worker thread; this window shows its label texts, appends its rows and
// closes when it ends.
class AddingDialog : public QDialog {
    Q_OBJECT
public:
    struct Context {
        FileListModel* files = nullptr;
        FileSortState sort;
        QStringList droppedFiles;
        QSet<QString> documentEntries; // those of droppedFiles that a list document named
        // Sources taken as listed besides the list's own (a run's files when it is added to).
        QSet<QString> alsoListed;
        QString libraryFolder;
        MediaDecoderFactory decoderFactory;
        MessageBoxes* messageBoxes = nullptr;
        // Unattended runs name dropped files on the error output instead of asking anyone.
        bool showUndecodableNames = true;
    };

    AddingDialog(Context context, QWidget* parent);
    ~AddingDialog() override;

    bool CancelRequested() const { return m_cancelRequested; }
    // The paths that were not added, in the order they were met.
    const QList<DroppedFile>& Dropped() const { return m_dropped; }

public Q_SLOTS:
    void Cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc cancels like the button; the window closes itself
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_pathLabel;
    QPushButton* m_cancelButton;
    QTimer m_startTimer;

    void StartAdding();
    void ProbeFiles();
    void JobRowsAdded(const QVector<FileRow>& rows);
    void JobLoadFailed(const QString& message);
    void JobFinished();
    void StopWorker();

    Context m_context;
    bool m_cancelRequested = false;
    bool m_finished = false;
    QList<DroppedFile> m_dropped;
    AddingJob* m_job = nullptr;
    QThread* m_thread = nullptr;
};

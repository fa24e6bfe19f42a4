/*
 * Runs an AddingJob on its own thread behind a small fixed-size modal window and applies what it
 * reports on the interface thread. A short timer started at the first show begins the work, so the
 * window paints first; label texts, batches of rows and dropped paths arrive as queued signals.
 * When the job finishes the worker is stopped, the list is sorted once, warnings about refused
 * folders and undecodable names may be shown, and the window accepts. Until then Cancel, Esc and
 * the close box only ask the job to stop; the window stays until Finished arrives.
 */
#include "filelist/AddingDialog.h"

#include "common/LineBreaks.h"
#include "common/MessageBoxes.h"
#include "filelist/FileListModel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {
// Lets the window paint "Loading AV components..." before the work begins.
constexpr int StartDelayMs = 100;

// What is said of the folders a list document named that were not searched (empty when
// none): the user did not pick them, and may not know what the document holds.
QString RefusedFoldersText(const QList<DroppedFile>& dropped, const QSet<QString>& entries) {
    // Lists a dropped path only when the document named it and it is still a folder; each line
    // comes from DroppedFileLine, so it carries its reason.
    QString lines;
    for (const DroppedFile& file : dropped)
        if (entries.contains(file.path) && QFileInfo(file.path).isDir())
            lines += QLatin1Char('\n') + DroppedFileLine(file);
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("These folders of the list document were not searched:\n") + lines;
}
} // namespace

AddingDialog::AddingDialog(Context context, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("frm_Adding"));
    setWindowTitle(QStringLiteral("Adding files..."));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);
    setFixedSize(396, 120);

    m_pathLabel = new QLabel(QStringLiteral("Loading AV components..."), this);
    m_pathLabel->setObjectName(QStringLiteral("lbl_Path"));
    m_pathLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pathLabel->setWordWrap(true);
    // A long path must not widen the fixed-size window.
    m_pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btn_Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pathLabel, 1);
    layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);

    m_startTimer.setInterval(StartDelayMs);
    // Repeating, but StartAdding stops it at the first tick, so the work begins once.
    m_startTimer.setSingleShot(false);
    connect(&m_startTimer, &QTimer::timeout, this, &AddingDialog::StartAdding);
    connect(m_cancelButton, &QPushButton::clicked, this, &AddingDialog::Cancel);
}

AddingDialog::~AddingDialog() {
    StopWorker();
}

void AddingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show, after hiding, neither starts a second job nor reruns a finished one.
    if (!m_job && !m_finished)
        m_startTimer.start();
}

void AddingDialog::StartAdding() {
    m_startTimer.stop();
    ProbeFiles();
}

void AddingDialog::ProbeFiles() {
    AddingJob::Request request;
    request.pendingPaths = m_context.droppedFiles;
    request.documentEntries = m_context.documentEntries;
    // Paths already in the list, plus those counted as listed, are marked so the job does not
    // probe them again.
    request.listedPaths = m_context.files->ListedPaths() + m_context.alsoListed;
    request.libraryFolder = m_context.libraryFolder;
    request.decoderFactory = m_context.decoderFactory;

    m_thread = new QThread(this);
    m_job = new AddingJob(std::move(request));
    m_job->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_job, &AddingJob::Run);
    connect(m_job, &AddingJob::LabelChanged, this,
            [this](const QString& text) { m_pathLabel->setText(CrToLineBreaks(text)); });
    connect(m_job, &AddingJob::RowsAdded, this, &AddingDialog::JobRowsAdded);
    connect(m_job, &AddingJob::LoadFailed, this, &AddingDialog::JobLoadFailed);
    connect(m_job, &AddingJob::Dropped, this, [this](const QString& path, const QString& reason) {
        m_dropped.append({path, reason});
    });
    connect(m_job, &AddingJob::Finished, this, &AddingDialog::JobFinished);
    // A cancel pressed before the job existed is passed on before the thread starts, so the job
    // probes nothing.
    if (m_cancelRequested)
        m_job->Cancel();
    m_thread->start();
}

void AddingDialog::JobRowsAdded(const QVector<FileRow>& rows) {
    m_context.files->AppendRows(std::vector<FileRow>(rows.begin(), rows.end()));
}

void AddingDialog::JobLoadFailed(const QString& message) {
    if (m_context.messageBoxes)
        m_context.messageBoxes->Show(this, message, QStringLiteral("Error"),
                                     MessageBoxes::Icon::Error);
}

void AddingDialog::JobFinished() {
    // Joins the worker and frees the job before the list is sorted and any warning is shown.
    StopWorker();
    // Sorting once, at the end, keeps adding hundreds of rows cheap.
    m_context.files->Sort(m_context.sort);
    // Both warnings need showUndecodableNames and a message box service; without either, neither
    // is shown here.
    for (const QString& text : {RefusedFoldersText(m_dropped, m_context.documentEntries),
                                UndecodableNamesText(m_dropped)})
        if (!text.isEmpty() && m_context.showUndecodableNames && m_context.messageBoxes)
            m_context.messageBoxes->Show(this, text, QStringLiteral("Warning"),
                                         MessageBoxes::Icon::Warning);
    // From here reject and closeEvent act as a plain dialog's would.
    m_finished = true;
    accept();
}

void AddingDialog::Cancel() {
    m_cancelButton->setEnabled(false);
    m_cancelRequested = true;
    if (m_job)
        m_job->Cancel();
}

void AddingDialog::reject() {
    if (m_finished) {
        QDialog::reject();
        return;
    }
    Cancel();
}

void AddingDialog::closeEvent(QCloseEvent* event) {
    if (!m_finished) {
        Cancel();
        // Ignored: the window closes only when JobFinished accepts it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AddingDialog::StopWorker() {
    m_startTimer.stop();
    if (m_thread) {
        if (m_job)
            m_job->Cancel();
        m_thread->quit();
        // quit ends the thread's event loop only after Run has returned, so wait blocks until the
        // job stops; the Cancel above brings that sooner.
        m_thread->wait();
        // Deleted only after wait, when no code of the job runs on the worker thread any more.
        delete m_job;
        m_job = nullptr;
        delete m_thread;
        m_thread = nullptr;
    }
}

/*
 * Hosts a WatchSession and is its WatchView: each log line goes to the pane, to the optional line
 * sink and to a list kept for the log saver, and the running files fill the list on top. Start
 * logs the settings' notes before starting the session. The Stop button and closing both lead to
 * Stop, and the window is accepted only when the session emits Ended, after the last line is
 * logged and the log saved. With a saver given, a timer saves the lines every SaveLogEveryMs while
 * any are unsaved.
 */
#include "watch/WatchWindow.h"

#include "common/LogPane.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

WatchWindow::WatchWindow(QWidget* owner, WatchSettings settings, LineSink passLine,
                         LogSaver saveLog)
    : QDialog(owner), m_passLine(std::move(passLine)), m_saveLog(std::move(saveLog)) {
    setObjectName(QStringLiteral("frm_Watch"));
    setWindowTitle(QStringLiteral("Watch folder"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    m_runningList = new QListWidget(this);
    m_runningList->setObjectName(QStringLiteral("lv_Running"));
    m_runningList->setMaximumHeight(120);
    layout->addWidget(m_runningList);
    m_logPane = new LogPane(this);
    m_logPane->setObjectName(QStringLiteral("mm_Log"));
    // A watch runs for weeks: the window keeps the latest lines.
    m_logPane->document()->setMaximumBlockCount(KeptLines);
    layout->addWidget(m_logPane, 1);
    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("btn_Stop"));
    layout->addWidget(m_stopButton, 0, Qt::AlignRight);
    connect(m_stopButton, &QPushButton::clicked, this, &WatchWindow::Stop);

    // Copied before the settings are moved into the session, for Start to log.
    m_notes = settings.notes;
    WatchView& view = *this;
    m_session = std::make_unique<WatchSession>(std::move(settings), view);
    connect(m_session.get(), &WatchSession::Ended, this, [this] {
        m_ended = true;
        AddLog(QStringLiteral("Watching ended."), LogColor::Blue, false);
        SaveLog();
        accept();
    });
    if (m_saveLog) {
        auto* saver = new QTimer(this);
        saver->setInterval(SaveLogEveryMs);
        connect(saver, &QTimer::timeout, this, [this] {
            if (m_unsaved)
                SaveLog();
        });
        saver->start();
    }
}

WatchWindow::~WatchWindow() = default;

bool WatchWindow::Start() {
    for (const QString& note : m_notes)
        AddLog(note, LogColor::Maroon, false);
    return m_session->Start();
}

void WatchWindow::Stop() {
    if (m_stopping)
        return;
    m_stopping = true;
    m_stopButton->setEnabled(false);
    AddLog(QStringLiteral("Stopping..."), LogColor::Blue, false);
    m_session->Stop();
}

void WatchWindow::closeEvent(QCloseEvent* event) {
    // Closing is Stop; the window goes once the files under way have stopped.
    if (m_ended) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignored so the window stays open until Ended; the Ended handler then accepts it.
    event->ignore();
    Stop();
}

void WatchWindow::AddLog(const QString& text, LogColor color, bool bold) {
    m_logPane->AddLine(text, color, bold);
    if (m_passLine)
        m_passLine(text);
    m_lines << text;
    // Trimmed from the front to the latest KeptLines, as many as the pane itself keeps.
    if (m_lines.size() > KeptLines)
        m_lines.remove(0, m_lines.size() - KeptLines);
    m_unsaved = true;
}

void WatchWindow::SetRunningFiles(const QList<RunningFile>& files) {
    m_runningList->clear();
    for (const RunningFile& file : files)
        m_runningList->addItem(file.percent < 0
                                   ? file.name
                                   : QStringLiteral("%1  %2%").arg(file.name).arg(file.percent));
}

void WatchWindow::SaveLog() {
    m_unsaved = false;
    if (m_saveLog)
        m_saveLog(m_lines);
}

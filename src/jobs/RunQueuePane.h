#pragma once

#include "jobs/RunMachine.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

// The run window's list of every file of the run with its state, and the controls that
// change the run while it goes: add files, take out a waiting file, move it up or down, and
// skip a file under way. The run decides; the list shows its records again after each change.
class RunQueuePane : public QWidget {
    Q_OBJECT
public:
    // rows: the lines the list shows before it scrolls. Without skip, no file under way can
    // be skipped (a farm stops all of its jobs at once).
    RunQueuePane(int rows, bool canSkip, QWidget* parent);

    void Attach(RunMachine& run);
    // The share of each file under way, when several are.
    void ShowPercents(const QList<RunningFile>& files);
    // The run's files and the controls that fit the chosen one, again.
    void Refresh();

Q_SIGNALS:
    // The user wants to choose files to add.
    void AddRequested();

private:
    int Chosen() const;
    void Choose(int file);
    void EnableControls();
    void MoveChosen(int by);
    QString StateText(int file) const;

    RunMachine* m_run = nullptr;
    QTreeWidget* m_list;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    QPushButton* m_skipButton;
};

#pragma once

#include "watch/WatchLaunch.h"

#include <QDialog>
#include <functional>

class MessageBoxes;
class QLineEdit;
class QRadioButton;

// "Watch folder...": which folder to watch, where the outputs go, and whether the files are
// converted or their audio extracted; it names how long a new file must stay unchanged.
class WatchSetupDialog : public QDialog {
    Q_OBJECT
public:
    using FolderPicker = std::function<QString(QWidget* owner, const QString& title)>;
    // quietSeconds: the setting as stored (0 or less: the default).
    WatchSetupDialog(QWidget* owner, FolderPicker pickFolder, MessageBoxes* messageBoxes,
                     int quietSeconds);

    // The chosen target, once accepted: both folders absolute and clean.
    WatchTarget Target() const;
    // Empty when the choice can be watched; else what is wrong with it.
    QString Problem() const;

private:
    QLineEdit* m_folderEdit;
    QLineEdit* m_outputEdit;
    QRadioButton* m_extractButton;
};

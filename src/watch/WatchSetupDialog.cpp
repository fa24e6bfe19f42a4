/*
 * Builds the form that picks a folder to watch, an output folder, and whether files are converted
 * or their audio extracted, and shows the quiet time the watch waits for. Each folder row pairs a
 * line edit with a button that fills it from the given picker. The Watch button accepts only when
 * Problem finds nothing wrong; otherwise the dialog stays open. Target and Problem both read the
 * edits through CleanAbsolute, so what is checked is the same path the caller gets.
 */
#include "watch/WatchSetupDialog.h"

#include "common/MessageBoxes.h"
#include "watch/QuietTime.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Blank text stays empty, so Problem can report it. A leading "~/" becomes the home folder, mid(1)
// keeping the slash: with home /home/u, "~/Videos" gives /home/u/Videos. Relative text is made
// absolute from the working directory, and cleanPath folds "." and ".." and drops a trailing
// slash: "/a/b/../c/" gives /a/c.
QString CleanAbsolute(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString expanded =
        trimmed.startsWith(QStringLiteral("~/")) ? QDir::homePath() + trimmed.mid(1) : trimmed;
    return QDir::cleanPath(QFileInfo(expanded).absoluteFilePath());
}
} // namespace

WatchSetupDialog::WatchSetupDialog(QWidget* owner, FolderPicker pickFolder,
                                   MessageBoxes* messageBoxes, int quietSeconds)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frm_WatchSetup"));
    setWindowTitle(QStringLiteral("Watch folder"));
    auto* form = new QFormLayout(this);
    auto folderRow = [this, form, pickFolder](const char* name, const QString& label,
                                              const QString& title) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(320);
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        connect(browse, &QPushButton::clicked, this, [this, edit, pickFolder, title] {
            // Without a picker, or when the pick is cancelled and comes back empty, the edit keeps
            // what it had.
            const QString chosen = pickFolder ? pickFolder(this, title) : QString();
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        form->addRow(label, row);
        return edit;
    };
    m_folderEdit = folderRow("ed_WatchFolder", QStringLiteral("Folder to watch:"),
                             QStringLiteral("Folder to watch"));
    m_outputEdit = folderRow("ed_WatchOutput", QStringLiteral("Output folder:"),
                             QStringLiteral("Output folder"));
    auto* convertButton = new QRadioButton(QStringLiteral("Convert the videos"), this);
    convertButton->setObjectName(QStringLiteral("rb_WatchConvert"));
    convertButton->setChecked(true);
    m_extractButton = new QRadioButton(QStringLiteral("Extract their audio"), this);
    m_extractButton->setObjectName(QStringLiteral("rb_WatchExtract"));
    form->addRow(QString(), convertButton);
    form->addRow(QString(), m_extractButton);
    // A file still being copied or recorded is not taken half-written.
    auto* quiet = new QLabel(QStringLiteral("New files are taken once they have not changed for "
                                            "%1 s.")
                                 .arg(QuietTimeOf(quietSeconds).ms / 1000),
                             this);
    quiet->setObjectName(QStringLiteral("lbl_WatchQuiet"));
    // The seconds shown are QuietTimeOf's milliseconds divided by 1000 as integers, so any part of
    // a second is dropped.
    form->addRow(quiet);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Watch"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, messageBoxes] {
        // A problem keeps the dialog open; with no messageBoxes the click then shows nothing.
        const QString problem = Problem();
        if (problem.isEmpty())
            accept();
        else if (messageBoxes)
            messageBoxes->Show(this, problem, QStringLiteral("Watch folder"),
                               MessageBoxes::Icon::Warning);
    });
}

WatchTarget WatchSetupDialog::Target() const {
    return {CleanAbsolute(m_folderEdit->text()), CleanAbsolute(m_outputEdit->text()),
            m_extractButton->isChecked()};
}

QString WatchSetupDialog::Problem() const {
    const WatchTarget target = Target();
    if (target.folder.isEmpty() || !QFileInfo(target.folder).isDir())
        return QStringLiteral("Choose a folder to watch that exists.");
    // The output folder is only checked for being named: it need not exist yet.
    if (target.outputFolder.isEmpty())
        return QStringLiteral("Choose an output folder.");
    return {};
}

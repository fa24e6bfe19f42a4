/*
 * Builds the output location page of the main form: three radio buttons, a path field and a browse
 * button in a grid. The field and the button are enabled only while "Use following path:" is
 * chosen. Browsing goes through the form's folder picker service and writes the chosen folder into
 * the field.
 */
#include "app/unit_Main.h"

#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString FolderPickerTitle = QStringLiteral("Specify destination folder.");
} // namespace

void Tfrm_Main::CreateOutputPage() {
    auto* grid = new QGridLayout(tab_Location);
    chk_Specify = new QRadioButton(QStringLiteral("Specify output path"), tab_Location);
    chk_Specify->setObjectName(QStringLiteral("chk_Specify"));
    chk_Original = new QRadioButton(QStringLiteral("Use original path"), tab_Location);
    chk_Original->setObjectName(QStringLiteral("chk_Original"));
    chk_Path = new QRadioButton(QStringLiteral("Use following path:"), tab_Location);
    chk_Path->setObjectName(QStringLiteral("chk_Path"));
    txt_Path = new QLineEdit(tab_Location);
    txt_Path->setObjectName(QStringLiteral("txt_Path"));
    btn_Browse = new QPushButton(QStringLiteral("..."), tab_Location);
    btn_Browse->setObjectName(QStringLiteral("btn_Browse"));
    btn_Browse->setFixedWidth(32);
    grid->addWidget(chk_Specify, 0, 0, 1, 2);
    grid->addWidget(chk_Original, 1, 0, 1, 2);
    grid->addWidget(chk_Path, 2, 0, 1, 2);
    grid->addWidget(txt_Path, 3, 0);
    grid->addWidget(btn_Browse, 3, 1);
    grid->setRowStretch(4, 1);
    // The starting choice is not the path button, so the field and browse button begin disabled to
    // match.
    chk_Specify->setChecked(true);
    txt_Path->setEnabled(false);
    btn_Browse->setEnabled(false);
    // Each toggle, on or off, re-reads only chk_Path, so one handler serves the whole group.
    for (QRadioButton* button : {chk_Specify, chk_Original, chk_Path})
        connect(button, &QRadioButton::toggled, this, [this](bool) { chk_SpecifyClick(); });
    connect(btn_Browse, &QPushButton::clicked, this, &Tfrm_Main::btn_BrowseClick);
}

void Tfrm_Main::chk_SpecifyClick() {
    const bool following = chk_Path->isChecked();
    txt_Path->setEnabled(following);
    btn_Browse->setEnabled(following);
}

void Tfrm_Main::btn_BrowseClick() {
    // Without a picker in the services, the button does nothing.
    if (!m_services.pickFolder)
        return;
    const QString chosen = m_services.pickFolder(this, FolderPickerTitle);
    // A cancelled choice, or a folder that does not exist, leaves the typed path as it was.
    if (!chosen.isEmpty() && QDir(chosen).exists())
        txt_Path->setText(chosen);
}

/*
 * Shows the same "FFMPEG Command" form as TypedCommandDialog, but writes straight into the main
 * window instead of returning a result. Its format box starts at the main window's current
 * container. OK stores the typed text in the main window's str_Options and copies the chosen
 * position into the main window's format box with that box's signals blocked, then closes the
 * dialog. Cancel closes it and changes nothing.
 */
#include "jobs/unit_Command.h"

#include "app/unit_Main.h"
#include "profiles/Catalogue.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

Tfrm_Command* frm_Command = nullptr;

Tfrm_Command::Tfrm_Command(Tfrm_Main* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("frm_Command"));
    setWindowTitle(QStringLiteral("FFMPEG Command"));
    setFixedSize(642, 154);

    Label1 = new QLabel(QStringLiteral("Enter FFMPEG Command:"), this);
    txt_Command = new QLineEdit(this);
    txt_Command->setObjectName(QStringLiteral("txt_Command"));
    txt_Command->setFixedWidth(505);
    Label2 = new QLabel(
        QStringLiteral("Example: -b:a 96k -ac 2 -ar 44100 -c:a aac -c:v mpeg4 -sn "), this);
    Label3 = new QLabel(QStringLiteral("Format:"), this);
    cb_VideoFormat = new QComboBox(this);
    cb_VideoFormat->setObjectName(QStringLiteral("cb_VideoFormat"));
    cb_VideoFormat->addItems(Catalogue::VideoFormats());
    // Both boxes are filled from Catalogue::VideoFormats(), so one position means the same
    // container in each.
    cb_VideoFormat->setCurrentIndex(main->cb_VideoFormat->currentIndex());
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(txt_Command, 1, 0);
    grid->addWidget(cb_VideoFormat, 1, 1);
    grid->addWidget(Label2, 2, 0);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(Button1, &QPushButton::clicked, this, &Tfrm_Command::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Command::Button2Click);
}

void Tfrm_Command::Button1Click() {
    m_main->str_Options = txt_Command->text(); // exactly as typed
    {
        // The encoder lists keep the previous container's entries until the user picks one.
        const QSignalBlocker quiet(m_main->cb_VideoFormat);
        // This copies the same position back; that is valid only because both lists come from
        // Catalogue::VideoFormats().
        m_main->cb_VideoFormat->setCurrentIndex(cb_VideoFormat->currentIndex());
    }
    // accept comes after both writes, so whoever opened the dialog sees the new options and format
    // once exec returns.
    accept();
}

void Tfrm_Command::Button2Click() {
    reject();
}

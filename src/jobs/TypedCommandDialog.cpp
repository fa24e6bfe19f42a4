/*
 * Builds the "FFMPEG Command" dialog, where the user types a run's whole option text and picks a
 * container from Catalogue::VideoFormats(). The constructor fills the line edit with the given
 * text and sets the format box to the given position. Ask shows the dialog modally and returns the
 * typed text and chosen position only on OK. Typed reads straight from the two widgets, so it is
 * only meaningful while the dialog still exists.
 */
#include "jobs/TypedCommandDialog.h"

#include "profiles/Catalogue.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TypedCommandDialog::TypedCommandDialog(QWidget* owner, const QString& options, int format)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frm_Command"));
    setWindowTitle(QStringLiteral("FFMPEG Command"));
    setFixedSize(642, 154);

    auto* commandLabel = new QLabel(QStringLiteral("Enter FFMPEG Command:"), this);
    m_commandEdit = new QLineEdit(options, this);
    m_commandEdit->setObjectName(QStringLiteral("txt_Command"));
    m_commandEdit->setFixedWidth(505);
    auto* exampleLabel = new QLabel(
        QStringLiteral("Example: -b:a 96k -ac 2 -ar 44100 -c:a aac -c:v mpeg4 -sn "), this);
    auto* formatLabel = new QLabel(QStringLiteral("Format:"), this);
    m_formatBox = new QComboBox(this);
    m_formatBox->setObjectName(QStringLiteral("cb_VideoFormat"));
    m_formatBox->addItems(Catalogue::VideoFormats());
    m_formatBox->setCurrentIndex(format);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(commandLabel, 0, 0);
    grid->addWidget(formatLabel, 0, 1);
    grid->addWidget(m_commandEdit, 1, 0);
    grid->addWidget(m_formatBox, 1, 1);
    grid->addWidget(exampleLabel, 2, 0);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // accept and reject end exec() with Accepted or Rejected, the result Ask checks; Escape or
    // closing the window also rejects.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TypedCommand> TypedCommandDialog::Ask(QWidget* owner, const QString& options,
                                                    int format) {
    TypedCommandDialog dialog(owner, options, format);
    // Anything but OK, Cancel included, gives no command, so the caller keeps its old options and
    // format.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog is still alive on the stack here, so Typed can read its widgets before they are
    // destroyed.
    return dialog.Typed();
}

TypedCommand TypedCommandDialog::Typed() const {
    return {m_commandEdit->text(), m_formatBox->currentIndex()};
}

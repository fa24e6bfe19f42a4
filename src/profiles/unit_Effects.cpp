/*
 * Dialog for the main window's picture effects: two flips, negate, deinterlace and rotation by a
 * chosen angle. FormCreate copies the main window's ef_ fields into the controls when the dialog
 * is built. OK writes them all back and accepts; Cancel rejects and leaves the fields as they
 * were. The angle list is enabled only while Rotate is checked, and its index is what ef_Degrees
 * holds.
 */
#include "profiles/unit_Effects.h"

#include "app/unit_Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Effects* frm_Effects = nullptr;

namespace {
constexpr int ClientWidth = 307;
constexpr int ClientHeight = 246;
constexpr int RotateIndent = 20;
} // namespace

Tfrm_Effects::Tfrm_Effects(Tfrm_Main* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("frm_Effects"));
    setWindowTitle(QStringLiteral("Effects"));
    setFixedSize(ClientWidth, ClientHeight);

    auto makeCheck = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    chk_VFlip = makeCheck("chk_VFlip", QStringLiteral("Vertically flip"));
    chk_HFlip = makeCheck("chk_HFlip", QStringLiteral("Horizontally flip"));
    chk_Negate = makeCheck("chk_Negate", QStringLiteral("Negate"));
    chk_Dein = makeCheck("chk_Dein", QStringLiteral("Deinterlace"));
    chk_Rotate = makeCheck("chk_Rotate", QStringLiteral("Rotate"));
    cb_Rotate = new QComboBox(this);
    cb_Rotate->setObjectName(QStringLiteral("cb_Rotate"));
    cb_Rotate->addItems({QStringLiteral("90 degrees"), QStringLiteral("180 degrees"),
                         QStringLiteral("270 degrees")});
    cb_Rotate->setCurrentIndex(0);
    // Starts disabled: toggled fires only on a change, so it becomes enabled only if FormCreate
    // checks Rotate.
    cb_Rotate->setEnabled(false);
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));

    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {chk_VFlip, chk_HFlip, chk_Negate, chk_Dein, chk_Rotate})
        layout->addWidget(box);
    auto* rotateRow = new QHBoxLayout;
    rotateRow->addSpacing(RotateIndent);
    rotateRow->addWidget(cb_Rotate);
    rotateRow->addStretch(1);
    layout->addLayout(rotateRow);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    layout->addLayout(buttons);

    // toggled also runs when FormCreate checks the box by program.
    connect(chk_Rotate, &QCheckBox::toggled, this, &Tfrm_Effects::chk_RotateClick);
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Effects::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Effects::btn_CancelClick);

    // Must run after the connects above, or loading a checked Rotate would leave the angle list
    // disabled.
    FormCreate();
}

void Tfrm_Effects::FormCreate() {
    // Sets the dialog's font to the system's general font.
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    chk_VFlip->setChecked(m_main->ef_VFlip);
    chk_HFlip->setChecked(m_main->ef_HFlip);
    chk_Negate->setChecked(m_main->ef_Negate);
    chk_Dein->setChecked(m_main->ef_Dein);
    chk_Rotate->setChecked(m_main->ef_Rotate);
    // ef_Degrees is an index into the three angles: 0 is 90, 1 is 180, 2 is 270. Anything outside
    // 0 to 2, such as 5, shows "90 degrees".
    cb_Rotate->setCurrentIndex(m_main->ef_Degrees < 0 || m_main->ef_Degrees >= cb_Rotate->count()
                                   ? 0
                                   : m_main->ef_Degrees);
}

void Tfrm_Effects::chk_RotateClick() {
    cb_Rotate->setEnabled(chk_Rotate->isChecked());
}

void Tfrm_Effects::btn_OKClick() {
    m_main->ef_VFlip = chk_VFlip->isChecked();
    m_main->ef_HFlip = chk_HFlip->isChecked();
    m_main->ef_Negate = chk_Negate->isChecked();
    m_main->ef_Dein = chk_Dein->isChecked();
    m_main->ef_Rotate = chk_Rotate->isChecked();
    // The angle is kept even while rotation is off, ready for the next time it is on.
    m_main->ef_Degrees = cb_Rotate->currentIndex();
    // Accepts only after every field is written.
    accept();
}

// Closes without touching any ef_ field of the main window.
void Tfrm_Effects::btn_CancelClick() {
    reject();
}

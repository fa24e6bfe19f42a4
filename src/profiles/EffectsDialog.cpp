/*
 * Shows a fixed-size dialog of five effect check boxes and a box for the rotation angle. The
 * controls are filled from an EffectSettings and read back into one after OK. The angle box is
 * enabled only while Rotate is checked, and the toggled connection keeps the two in step. Ask
 * builds the dialog from the current settings, runs it modally and returns the edited copy, or
 * nothing after Cancel.
 */
#include "profiles/EffectsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 307;
constexpr int ClientHeight = 246;
constexpr int RotateIndent = 20;
} // namespace

EffectsDialog::EffectsDialog(const EffectSettings& effects, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_Effects"));
    setWindowTitle(QStringLiteral("Effects"));
    setFixedSize(ClientWidth, ClientHeight);

    auto makeCheck = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    m_vFlipBox = makeCheck("chk_VFlip", QStringLiteral("Vertically flip"));
    m_hFlipBox = makeCheck("chk_HFlip", QStringLiteral("Horizontally flip"));
    m_negateBox = makeCheck("chk_Negate", QStringLiteral("Negate"));
    m_deinterlaceBox = makeCheck("chk_Dein", QStringLiteral("Deinterlace"));
    m_rotateBox = makeCheck("chk_Rotate", QStringLiteral("Rotate"));
    m_angleBox = new QComboBox(this);
    m_angleBox->setObjectName(QStringLiteral("cb_Rotate"));
    // The order of the items makes each index the degrees code: 0 for 90, 1 for 180 and 2 for 270.
    m_angleBox->addItems({QStringLiteral("90 degrees"), QStringLiteral("180 degrees"),
                          QStringLiteral("270 degrees")});
    m_angleBox->setCurrentIndex(0);
    // Starts disabled and only a toggled signal enables it; setChecked(false) on a box that is
    // already unchecked sends no such signal.
    m_angleBox->setEnabled(false);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("btn_OK"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btn_Cancel"));

    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {m_vFlipBox, m_hFlipBox, m_negateBox, m_deinterlaceBox, m_rotateBox})
        layout->addWidget(box);
    auto* rotateRow = new QHBoxLayout;
    rotateRow->addSpacing(RotateIndent);
    rotateRow->addWidget(m_angleBox);
    rotateRow->addStretch(1);
    layout->addLayout(rotateRow);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    // toggled also runs when ShowEffects checks the box by program.
    connect(m_rotateBox, &QCheckBox::toggled, this, &EffectsDialog::RotateToggled);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Called after the connections are made, so a stored rotate of true checks the box, fires
    // toggled and enables the angle box.
    ShowEffects(effects);
}

std::optional<EffectSettings> EffectsDialog::Ask(const EffectSettings& current, QWidget* owner) {
    EffectsDialog dialog(current, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Effects();
}

EffectSettings EffectsDialog::Effects() const {
    EffectSettings effects;
    effects.vFlip = m_vFlipBox->isChecked();
    effects.hFlip = m_hFlipBox->isChecked();
    effects.negate = m_negateBox->isChecked();
    effects.deinterlace = m_deinterlaceBox->isChecked();
    effects.rotate = m_rotateBox->isChecked();
    // The angle index is saved even when Rotate is unchecked, so a chosen angle survives turning
    // rotation off and on again.
    effects.degrees = m_angleBox->currentIndex();
    return effects;
}

void EffectsDialog::ShowEffects(const EffectSettings& effects) {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_vFlipBox->setChecked(effects.vFlip);
    m_hFlipBox->setChecked(effects.hFlip);
    m_negateBox->setChecked(effects.negate);
    m_deinterlaceBox->setChecked(effects.deinterlace);
    m_rotateBox->setChecked(effects.rotate);
    // An out-of-range degrees value, such as 5 or −1, shows 90 degrees (index 0) rather than
    // leaving nothing selected.
    m_angleBox->setCurrentIndex(effects.degrees < 0 || effects.degrees >= m_angleBox->count()
                                    ? 0
                                    : effects.degrees);
}

void EffectsDialog::RotateToggled() {
    m_angleBox->setEnabled(m_rotateBox->isChecked());
}

#pragma once

#include "profiles/EffectSettings.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

// Picture effects: flips, negative, deinterlacing and rotation. Shows the effects it is given
// and hands back the ones the boxes show when closed with OK.
class EffectsDialog : public QDialog {
    Q_OBJECT
public:
    EffectsDialog(const EffectSettings& effects, QWidget* owner);

    // Asks modally: the new effects after OK, nothing after Cancel or the close box.
    static std::optional<EffectSettings> Ask(const EffectSettings& current, QWidget* owner);
    // The effects as the boxes show them. The angle is kept even while rotation is off,
    // ready for the next time it is on.
    EffectSettings Effects() const;

    QCheckBox* m_vFlipBox;
    QCheckBox* m_hFlipBox;
    QCheckBox* m_negateBox;
    QCheckBox* m_deinterlaceBox;
    QCheckBox* m_rotateBox;
    QComboBox* m_angleBox;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;

private:
    void ShowEffects(const EffectSettings& effects);
    void RotateToggled();
};

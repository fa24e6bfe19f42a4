#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class Tfrm_Main;

// Picture effects: flips, negative, deinterlacing and rotation. Shows the main window's
// effect fields and writes them back only on OK.
class Tfrm_Effects : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Effects(Tfrm_Main* main);

    QCheckBox* chk_VFlip;
    QCheckBox* chk_HFlip;
    QCheckBox* chk_Negate;
    QCheckBox* chk_Dein;
    QCheckBox* chk_Rotate;
    QComboBox* cb_Rotate;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

    void FormCreate();
    void chk_RotateClick();
    void btn_OKClick();
    void btn_CancelClick();

private:
    Tfrm_Main* m_main;
};

extern Tfrm_Effects* frm_Effects;

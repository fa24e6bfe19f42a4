#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tfrm_Main;

// Asks for a frame size that the frame size list does not offer and selects it there,
// in the list's custom slot when no entry has that text already.
class Tfrm_Custom : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Custom(Tfrm_Main* main);

    QLabel* Label1;
    QLineEdit* txt_Width;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* txt_Height;
    QPushButton* OK;
    QPushButton* Cancel;

    void OKClick();
    void CancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeUpDown(QLineEdit* edit);

    Tfrm_Main* m_main;
};

extern Tfrm_Custom* frm_Custom;

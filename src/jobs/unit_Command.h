#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tfrm_Main;

// "FFMPEG Command": the user types the whole option text of a run and picks the container.
class Tfrm_Command : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Command(Tfrm_Main* main);

    QLabel* Label1;
    QLineEdit* txt_Command;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* cb_VideoFormat;
    QPushButton* Button1;
    QPushButton* Button2;

    void Button1Click();
    void Button2Click();

private:
    Tfrm_Main* m_main;
};

extern Tfrm_Command* frm_Command;

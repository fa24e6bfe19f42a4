#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The read-only properties window of one file of the list: what the list holds about it
// and what the desktop knows of its type.
class Tfrm_Properties : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Properties(QWidget* parent);

    QLabel* Image1;
    QLineEdit* txt_Name;
    QLabel* Label1;
    QLineEdit* txt_Type;
    QLabel* Label3;
    QLineEdit* txt_Size;
    QLabel* Label4;
    QLineEdit* txt_Duration;
    QLabel* Label2;
    QLineEdit* txt_FrameRate;
    QLabel* Label5;
    QLineEdit* txt_Bitrate;
    QLabel* Label6;
    QLineEdit* txt_FrameSize;
    QLabel* Label7;
    QLineEdit* txt_Source;
    QPushButton* btn_OK;

    void btn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool m_shown = false;
};

extern Tfrm_Properties* frm_Properties;

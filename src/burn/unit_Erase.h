#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;

// The erasing window: starts a fast erase and shows the elapsed time until the erase ends.
class Tfrm_Erase : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Erase(QWidget* parent);

    QLabel* pnl_Erase;
    QString str_Erasing;
    bool bool_Done = false;
    QTimer Timer1;
    QTimer tmr_Erase;
    QTimer tmr_Elapsed;

    void tmr_EraseTimer();
    void tmr_ElapsedTimer();
    void Timer1Timer();

public Q_SLOTS:
    // An erase cannot be cancelled: Esc does nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();

    int m_elapsedSeconds = 0;
    bool m_closing = false;
};

extern Tfrm_Erase* frm_Erase;

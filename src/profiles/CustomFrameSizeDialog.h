#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a frame size that the frame size list does not offer. Every opening starts at
// 1 x 1.
class CustomFrameSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomFrameSizeDialog(QWidget* owner);

    // Asks modally: the size as typed ("WIDTHxHEIGHT") after OK, nothing after Cancel or the
    // close box.
    static std::optional<QString> Ask(QWidget* owner);
    QString Size() const;

    QLabel* m_widthLabel;
    QLineEdit* m_widthEdit;
    QLabel* m_byLabel;
    QLabel* m_heightLabel;
    QLineEdit* m_heightEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeUpDown(QLineEdit* edit);
};

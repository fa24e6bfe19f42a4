#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QUrl;

// The About window: the product's artwork, name, edition, version, build date and the maker's
// web address. Any key, and a click anywhere but on the address, closes it.
class Tfrm_About : public QDialog {
    Q_OBJECT
public:
    Tfrm_About(std::function<bool(const QUrl&)> shellOpen, QWidget* owner);

    QWidget* Panel3;
    QLabel* Image1;
    QLabel* Image2; // the artwork for high-density screens
    QLabel* lbl_BA;
    QLabel* lbl_Edition;
    QLabel* lbl_VersionNumber;
    QLabel* lbl_BuildDate;
    QLabel* Label1; // the maker's web address
    QLabel* lbl_Copyright;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Label1Click();
    std::function<bool(const QUrl&)> m_shellOpen;
};

extern Tfrm_About* frm_About;

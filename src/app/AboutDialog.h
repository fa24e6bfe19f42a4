#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QUrl;

// The About window: the product's artwork, name, edition, version, build date and the maker's
// web address. Any key, and a click anywhere but on the address, closes it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(std::function<bool(const QUrl&)> shellOpen, QWidget* owner);

    QWidget* m_panel;
    QLabel* m_picture;
    QLabel* m_largePicture; // the artwork for high-density screens
    QLabel* m_nameLabel;
    QLabel* m_editionLabel;
    QLabel* m_versionLabel;
    QLabel* m_buildDateLabel;
    QLabel* m_addressLabel; // the maker's web address
    QLabel* m_copyrightLabel;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenAddress();
    std::function<bool(const QUrl&)> m_shellOpen;
};

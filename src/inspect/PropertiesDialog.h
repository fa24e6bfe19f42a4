#pragma once

#include <QDialog>
#include <QString>

struct FileRow;
class QLabel;

// The read-only properties window of one file of the list: what the list holds about it
// and what the desktop knows of its type.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const FileRow& row, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowIcon();

    QLabel* m_icon;
    QString m_name;
    QString m_path;
    bool m_shown = false;
};

#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// A read-only path bar: one flat button per folder from the file-system root down to the
// current folder. A click on a button asks to go to that folder. When the path is wider
// than the bar, the parts nearest the root are left out first, so the current folder
// always shows.
class BreadCrumbBar : public QWidget {
    Q_OBJECT
public:
    explicit BreadCrumbBar(QWidget* parent = nullptr);

    void SetPath(const QString& folder);
    QString Path() const { return m_path; }

    // The folder each shown part stands for, from the root down.
    QStringList PartPaths() const { return m_folders; }
    QList<QToolButton*> PartButtons() const { return m_buttons; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void PathClicked(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void PlaceParts();

    QString m_path;
    QStringList m_folders;
    QList<QToolButton*> m_buttons;
    QList<QLabel*> m_separators; // m_separators[i] follows m_buttons[i]
    QLabel* m_elided;            // stands for the parts that do not fit
};

#pragma once

#include "burn/BurnStepWindow.h"

#include <QString>
#include <QTimer>
#include <functional>

class DiscBurner;
class QLabel;

// The erasing window: starts a fast erase and shows the elapsed time until the erase ends.
// An erase cannot be cancelled: Esc does nothing.
class ErasingDialog : public BurnStepWindow {
    Q_OBJECT
public:
    // An erase that cannot start sends no done event of the burner: eraseDone then gets the
    // reason.
    ErasingDialog(QWidget* parent, DiscBurner& burner,
                  std::function<void(const QString& errorText)> eraseDone);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartErase();

    DiscBurner& m_burner;
    std::function<void(const QString&)> m_eraseDone;
    QLabel* m_erasingLabel;
    QString m_erasingText;
    QTimer m_startTimer;
};

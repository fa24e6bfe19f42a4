/*
 * Builds the modal step windows of the burn work and the framed label look they share. A
 * BurnStepWindow closes only when its step has ended: EndStep sets a flag, a 100 ms watch timer
 * sees it and accepts the dialog, and until then closes and Esc are held back. BuildProgress lays
 * out the usual progress controls on a panel, and CancelWith ties a Cancel button to the call that
 * stops the step.
 */
#include "burn/BurnStepWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr int WatchIntervalMs = 100;
constexpr int SecondMs = 1000;
constexpr int BarWidth = 336;
constexpr int BarHeight = 16;
constexpr int ProgressMaximum = 100;
constexpr int FrameWidth = 2;
} // namespace

QLabel* AddFramedLabel(QDialog* dialog, const QString& text, const QString& labelName) {
    // The grey dialog background shows only through the FrameWidth margins, so it reads as a
    // two-pixel frame around the white label.
    dialog->setStyleSheet(QStringLiteral("QDialog { background: rgb(230, 230, 230); }"));
    auto* label = new QLabel(text, dialog);
    label->setObjectName(labelName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: white; color: black;"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    layout->addWidget(label);
    return label;
}

BurnStepWindow::BurnStepWindow(QWidget* parent, Qt::WindowFlags flags, QSize clientSize)
    : QDialog(parent, flags) {
    setModal(true);
    setFixedSize(clientSize);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // The elapsed timer gets its interval here but is not started; only the end watch runs from
    // the start.
    m_endWatch.setInterval(WatchIntervalMs);
    m_elapsedTimer.setInterval(SecondMs);
    // EndStep only sets a flag; this poll is what closes the window, at most about 100 ms after
    // the step ends.
    connect(&m_endWatch, &QTimer::timeout, this, &BurnStepWindow::CloseOnceEnded);
    m_endWatch.start();
}

BurnStepWindow::ProgressParts BurnStepWindow::BuildProgress(QWidget* panel, const QString& caption,
                                                            const QString& captionName,
                                                            const QString& barName,
                                                            const QString& amount,
                                                            const QString& amountName) {
    ProgressParts parts;
    parts.caption = new QLabel(caption, panel);
    parts.caption->setObjectName(captionName);
    parts.percent = new QLabel(QStringLiteral("0%"), panel);
    parts.percent->setObjectName(QStringLiteral("lbl_Percent"));
    parts.percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts.bar = new QProgressBar(panel);
    parts.bar->setObjectName(barName);
    parts.bar->setRange(0, ProgressMaximum);
    parts.bar->setValue(0);
    parts.bar->setTextVisible(false);
    parts.bar->setFixedSize(BarWidth, BarHeight);
    parts.amount = new QLabel(amount, panel);
    parts.amount->setObjectName(amountName);
    parts.elapsed = new QLabel(QStringLiteral("00:00"), panel);
    parts.elapsed->setObjectName(QStringLiteral("lbl_Elapsed"));
    parts.elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts.cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    parts.cancel->setObjectName(QStringLiteral("btn_Cancel"));

    // Rows: caption and percent, then the bar across both columns, then amount and elapsed time,
    // then Cancel centred across both.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(parts.caption, 0, 0);
    grid->addWidget(parts.percent, 0, 1);
    grid->addWidget(parts.bar, 1, 0, 1, 2);
    grid->addWidget(parts.amount, 2, 0);
    grid->addWidget(parts.elapsed, 2, 1);
    grid->addWidget(parts.cancel, 3, 0, 1, 2, Qt::AlignHCenter);
    return parts;
}

void BurnStepWindow::CancelWith(QPushButton* cancel, std::function<void()> stop) {
    m_cancel = cancel;
    connect(cancel, &QPushButton::clicked, this, [cancel, stop = std::move(stop)] {
        // Disabling first makes a later click, or Esc through reject, do nothing, so stop is
        // called once.
        cancel->setEnabled(false);
        stop();
    });
}

void BurnStepWindow::reject() {
    // QDialog::reject is never called, so Esc never closes the window; only the step's end does.
    if (m_cancel && m_cancel->isEnabled())
        m_cancel->click();
}

void BurnStepWindow::CloseOnceEnded() {
    if (!m_stepEnded)
        return;
    m_endWatch.stop();
    m_elapsedTimer.stop();
    m_closing = true;
    accept();
}

void BurnStepWindow::closeEvent(QCloseEvent* event) {
    // A close passes only after CloseOnceEnded has set m_closing before accepting; any earlier
    // close, as from the close box, is ignored.
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

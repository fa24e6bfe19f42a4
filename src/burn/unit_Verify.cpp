#include "burn/unit_Verify.h"

#include "burn/BurnTexts.h"
#include "burn/DiscVerifier.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

Tfrm_Verify* frm_Verify = nullptr;

namespace {
// The burning window's size and rhythm: the two follow each other on screen.
constexpr int ClientWidth = 368;
constexpr int ClientHeight = 158;
constexpr int BarWidth = 336;
constexpr int BarHeight = 16;
constexpr int StartDelayMs = 10;
constexpr int WatchIntervalMs = 100;
constexpr int SecondMs = 1000;
constexpr int ProgressMaximum = 100;
} // namespace

Tfrm_Verify::Tfrm_Verify(QWidget* parent, DiscVerifier& verifier)
    : BurnStepWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_verifier(verifier) {
    setObjectName(QStringLiteral("frm_Verify"));
    setWindowTitle(QStringLiteral("Verifying..."));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    lbl_Verify = new QLabel(BurnText::VerifyingLabel, this);
    lbl_Verify->setObjectName(QStringLiteral("lbl_Verify"));
    lbl_Percent = new QLabel(QStringLiteral("0%"), this);
    lbl_Percent->setObjectName(QStringLiteral("lbl_Percent"));
    lbl_Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prg_Verify = new QProgressBar(this);
    prg_Verify->setObjectName(QStringLiteral("prg_Verify"));
    prg_Verify->setRange(0, ProgressMaximum);
    prg_Verify->setValue(0);
    prg_Verify->setTextVisible(false);
    prg_Verify->setFixedSize(BarWidth, BarHeight);
    lbl_Read = new QLabel(QStringLiteral("Read:"), this);
    lbl_Read->setObjectName(QStringLiteral("lbl_Read"));
    lbl_Elapsed = new QLabel(QStringLiteral("00:00"), this);
    lbl_Elapsed->setObjectName(QStringLiteral("lbl_Elapsed"));
    lbl_Elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(lbl_Verify, 0, 0);
    grid->addWidget(lbl_Percent, 0, 1);
    grid->addWidget(prg_Verify, 1, 0, 1, 2);
    grid->addWidget(lbl_Read, 2, 0);
    grid->addWidget(lbl_Elapsed, 2, 1);
    grid->addWidget(btn_Cancel, 3, 0, 1, 2, Qt::AlignHCenter);

    Timer1.setInterval(WatchIntervalMs);
    tmr_Verify.setInterval(StartDelayMs);
    tmr_Elapsed.setInterval(SecondMs);
    connect(&Timer1, &QTimer::timeout, this, &BurnStepWindow::Timer1Timer);
    connect(&tmr_Verify, &QTimer::timeout, this, &Tfrm_Verify::tmr_VerifyTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, &Tfrm_Verify::tmr_ElapsedTimer);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Verify::btn_CancelClick);
    connect(&verifier, &DiscVerifier::Progress, this, &Tfrm_Verify::VerifierProgress);
    connect(&verifier, &DiscVerifier::Finished, this, [this] { bool_Done = true; });
    Timer1.start();
}

void Tfrm_Verify::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_elapsedSeconds = 0;
    tmr_Elapsed.start();
    tmr_Verify.start();
}

void Tfrm_Verify::tmr_VerifyTimer() {
    tmr_Verify.stop();
    m_verifier.Start();
}

void Tfrm_Verify::tmr_ElapsedTimer() {
    ++m_elapsedSeconds;
    lbl_Elapsed->setText(BurnElapsedText(m_elapsedSeconds));
}

void Tfrm_Verify::VerifierProgress(const VerifyProgress& progress) {
    const int percent =
        progress.bytesTotal > 0
            ? static_cast<int>(ProgressMaximum * progress.bytesDone / progress.bytesTotal)
            : 0;
    prg_Verify->setValue(qBound(0, percent, ProgressMaximum));
    lbl_Percent->setText(QString::number(prg_Verify->value()) + QLatin1Char('%'));
    lbl_Read->setText(ReadText(static_cast<double>(progress.bytesDone),
                               static_cast<double>(progress.bytesTotal)));
}

void Tfrm_Verify::btn_CancelClick() {
    btn_Cancel->setEnabled(false);
    m_verifier.Stop();
}

void Tfrm_Verify::reject() {
    if (btn_Cancel->isEnabled())
        btn_CancelClick();
}

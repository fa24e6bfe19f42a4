/*
 * Builds a small fixed-size tool window with two digit-only edits for width and height, each
 * paired with an up/down arrow column, plus OK and Cancel. The arrow buttons and the Up and Down
 * keys both go through Step, which adds ±1 and clamps the result to 1–99999. The keys reach Step
 * through the dialog's event filter, which is installed on each edit. Ask runs the dialog modally
 * and, after OK, returns the two texts joined by "x".
 */
#include "profiles/CustomFrameSizeDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 219;
constexpr int ClientHeight = 126;
constexpr int StepMinimum = 1;
constexpr int StepMaximum = 99999;
constexpr int ArrowWidth = 16;

// The arrows step the number shown within their limits; typing is limited to digits only,
// so an empty or out-of-range text can still be typed by hand.
void Step(QLineEdit* edit, int delta) {
    // toInt gives 0 for empty text or for digits beyond the int range. So stepping up from "" or
    // from "9999999999" gives "1", stepping down from "1" stays at "1", and 99999 plus 1 is held
    // at 99999.
    const int value = edit->text().toInt() + delta;
    edit->setText(QString::number(qBound(StepMinimum, value, StepMaximum)));
}
} // namespace

CustomFrameSizeDialog::CustomFrameSizeDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_Custom"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Custom Frame Size"));
    setFixedSize(ClientWidth, ClientHeight);

    // Each edit starts at "1" and accepts only digits, though an empty text is still valid. Each
    // one reports its events to this dialog's eventFilter.
    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(QStringLiteral("1"), this);
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
        edit->installEventFilter(this);
        return edit;
    };
    m_widthLabel = new QLabel(QStringLiteral("Width:"), this);
    m_widthLabel->setObjectName(QStringLiteral("Label1"));
    m_widthEdit = makeEdit("txt_Width");
    m_byLabel = new QLabel(QStringLiteral("x"), this);
    m_byLabel->setObjectName(QStringLiteral("Label2"));
    m_heightLabel = new QLabel(QStringLiteral("Height:"), this);
    m_heightLabel->setObjectName(QStringLiteral("Label3"));
    m_heightEdit = makeEdit("txt_Height");
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OK"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_widthLabel, 0, 0);
    grid->addWidget(m_heightLabel, 0, 2);
    auto* widthRow = new QHBoxLayout;
    widthRow->setSpacing(0);
    widthRow->addWidget(m_widthEdit);
    widthRow->addWidget(MakeUpDown(m_widthEdit));
    grid->addLayout(widthRow, 1, 0);
    grid->addWidget(m_byLabel, 1, 1);
    auto* heightRow = new QHBoxLayout;
    heightRow->setSpacing(0);
    heightRow->addWidget(m_heightEdit);
    heightRow->addWidget(MakeUpDown(m_heightEdit));
    grid->addLayout(heightRow, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* CustomFrameSizeDialog::MakeUpDown(QLineEdit* edit) {
    auto* arrows = new QWidget(this);
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Up adds 1 and down subtracts 1; the order of the pairs also sets the order of the buttons in
    // the column, from top to bottom.
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(arrows);
        button->setArrowType(arrow);
        button->setFixedWidth(ArrowWidth);
        // Auto-repeat keeps stepping while an arrow is held down, and NoFocus leaves the keyboard
        // focus in the edit.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        const int step = delta;
        // The edit is the context of the connection, so the connection ends when that edit is
        // destroyed.
        connect(button, &QToolButton::clicked, edit, [edit, step] { Step(edit, step); });
        column->addWidget(button);
    }
    return arrows;
}

bool CustomFrameSizeDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key, so the edit never sees Up or Down; other keys and events go
    // on to the default filter.
    if ((watched == m_widthEdit || watched == m_heightEdit) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(static_cast<QLineEdit*>(watched), key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> CustomFrameSizeDialog::Ask(QWidget* owner) {
    CustomFrameSizeDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read after exec has returned, while the dialog still exists in this stack frame.
    return dialog.Size();
}

QString CustomFrameSizeDialog::Size() const {
    // The texts are joined as typed, without checks: an empty width with a height of 480 gives
    // "x480".
    return m_widthEdit->text() + QLatin1Char('x') + m_heightEdit->text();
}

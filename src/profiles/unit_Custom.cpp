/*
 * Dialog that takes a custom width and height and puts them into the main window's frame size
 * list. Both edits accept digits only and start at "1". The arrow buttons and the Up and Down keys
 * step them through Step. OK joins the texts as "WxH" and asks Catalogue::FrameSizePositionFor
 * which entry of cb_VideoFrameSize to use. It rewrites that entry's text when it differs, selects
 * it, and closes the dialog as accepted.
 */
#include "profiles/unit_Custom.h"

#include "app/unit_Main.h"
#include "profiles/Catalogue.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

Tfrm_Custom* frm_Custom = nullptr;

namespace {
constexpr int ClientWidth = 219;
constexpr int ClientHeight = 126;
constexpr int StepMinimum = 1;
constexpr int StepMaximum = 99999;
constexpr int ArrowWidth = 16;

// The arrows step the number shown within their limits; typing is limited to digits only,
// so an empty or out-of-range text can still be typed by hand.
void Step(QLineEdit* edit, int delta) {
    // An empty or non-numeric text reads as 0, so stepping from "" up gives 1. Stepping "0" down
    // gives -1, which the bounds raise back to 1.
    const int value = edit->text().toInt() + delta;
    edit->setText(QString::number(qBound(StepMinimum, value, StepMaximum)));
}
} // namespace

Tfrm_Custom::Tfrm_Custom(Tfrm_Main* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("frm_Custom"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Custom Frame Size"));
    setFixedSize(ClientWidth, ClientHeight);

    // The validator's pattern also matches an empty text, so the field can be cleared. The event
    // filter lets eventFilter catch the arrow keys before the edit moves its cursor.
    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(QStringLiteral("1"), this);
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
        edit->installEventFilter(this);
        return edit;
    };
    Label1 = new QLabel(QStringLiteral("Width:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txt_Width = makeEdit("txt_Width");
    Label2 = new QLabel(QStringLiteral("x"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Height:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    txt_Height = makeEdit("txt_Height");
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label3, 0, 2);
    auto* widthRow = new QHBoxLayout;
    widthRow->setSpacing(0);
    widthRow->addWidget(txt_Width);
    widthRow->addWidget(MakeUpDown(txt_Width));
    grid->addLayout(widthRow, 1, 0);
    grid->addWidget(Label2, 1, 1);
    auto* heightRow = new QHBoxLayout;
    heightRow->setSpacing(0);
    heightRow->addWidget(txt_Height);
    heightRow->addWidget(MakeUpDown(txt_Height));
    grid->addLayout(heightRow, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(OK, &QPushButton::clicked, this, &Tfrm_Custom::OKClick);
    connect(Cancel, &QPushButton::clicked, this, &Tfrm_Custom::CancelClick);
}

QWidget* Tfrm_Custom::MakeUpDown(QLineEdit* edit) {
    auto* arrows = new QWidget(this);
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Up adds 1 and down subtracts 1 from the edit this pair belongs to.
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(arrows);
        button->setArrowType(arrow);
        button->setFixedWidth(ArrowWidth);
        // Holding a button repeats the click, so the value keeps stepping.
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the edit.
        button->setFocusPolicy(Qt::NoFocus);
        // A plain copy for the lambda; structured bindings cannot be captured before C++20.
        const int step = delta;
        // With the edit as context, the connection goes away with the edit.
        connect(button, &QToolButton::clicked, edit, [edit, step] { Step(edit, step); });
        column->addWidget(button);
    }
    return arrows;
}

// Consumes Up and Down on either edit so they step the value instead of reaching the edit; every
// other event goes on to QDialog.
bool Tfrm_Custom::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == txt_Width || watched == txt_Height) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(static_cast<QLineEdit*>(watched), key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_Custom::OKClick() {
    // Width 720 and height 480 give "720x480". An emptied field still joins, as "x480".
    const QString size = txt_Width->text() + QLatin1Char('x') + txt_Height->text();
    QComboBox* list = m_main->cb_VideoFrameSize;
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    const int position = Catalogue::FrameSizePositionFor(entries, size);
    // When no position is found nothing in the list changes, but the dialog is still accepted.
    if (position >= 0) {
        // The item text is written only when it differs from the joined size.
        if (list->itemText(position) != size)
            list->setItemText(position, size);
        list->setCurrentIndex(position);
    }
    accept();
}

void Tfrm_Custom::CancelClick() {
    reject();
}

/*
 * Builds a fixed-size window that shows one file's details in read-only text boxes, with a
 * file-type icon beside the name. The constructor places every widget at fixed pixel positions and
 * stores each one in a public member, so the code that opens the window can fill the value boxes
 * directly. Nothing here writes those texts. When the window is first shown, FormShow reads
 * txt_Source and txt_Name as they stand and picks the icon from them, so both must be filled
 * before the window appears.
 */
#include "inspect/unit_Properties.h"

#include "common/FileTypeName.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Starts as null, and nothing in this file assigns it.
Tfrm_Properties* frm_Properties = nullptr;

namespace {
constexpr int ClientWidth = 375;
constexpr int ClientHeight = 314;
constexpr int IconSide = 32;
constexpr int LabelLeft = 16;
// Captions run from LabelLeft to ValueLeft, which makes them 88 pixels wide. The values run from
// 104 to 361 (104 + 257), which is the same right edge as txt_Name (80 + 281).
constexpr int ValueLeft = 104;
constexpr int ValueWidth = 257;
constexpr int RowHeight = 21;

// Every value box is built here, so all of them share the read-only, frameless look. The Base
// colour is swapped for the Button colour of the same palette.
QLineEdit* MakeValue(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Selectable and copyable, never editable; drawn like the window around it.
    edit->setReadOnly(true);
    edit->setFrame(false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

// Qt::CustomizeWindowHint drops the default title-bar buttons, so only the hints listed here
// apply: a title, the system menu and a close button, with no minimise or maximise.
Tfrm_Properties::Tfrm_Properties(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frm_Properties"));
    setWindowTitle(QStringLiteral("Properties"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // Also stops the user from resizing the window.
    setFixedSize(ClientWidth, ClientHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, IconSide, IconSide);
    txt_Name = MakeValue(this, "txt_Name");
    txt_Name->setGeometry(80, 24, 281, RowHeight);

    // Each row holds the address of a member pointer, so the loop below can create the widget and
    // store it in its named field in one step.
    struct Row {
        QLabel** label;
        const char* labelName;
        const char* caption;
        QLineEdit** value;
        const char* valueName;
        int top;
    };
    // Rows sit 24 pixels apart (80, 104, …, 224) and each is 21 high, which leaves a 3-pixel gap.
    // The label numbers do not follow the order on screen.
    const Row rows[] = {
        {&Label1, "Label1", "Type:", &txt_Type, "txt_Type", 80},
        {&Label3, "Label3", "Size:", &txt_Size, "txt_Size", 104},
        {&Label4, "Label4", "Duration:", &txt_Duration, "txt_Duration", 128},
        {&Label2, "Label2", "Frame rate:", &txt_FrameRate, "txt_FrameRate", 152},
        {&Label5, "Label5", "BitRate:", &txt_Bitrate, "txt_Bitrate", 176},
        {&Label6, "Label6", "Frame size:", &txt_FrameSize, "txt_FrameSize", 200},
        {&Label7, "Label7", "Source:", &txt_Source, "txt_Source", 224},
    };
    for (const Row& row : rows) {
        *row.label = MakeLabel(this, row.labelName, QString::fromLatin1(row.caption));
        (*row.label)->setGeometry(LabelLeft, row.top, ValueLeft - LabelLeft, RowHeight);
        *row.value = MakeValue(this, row.valueName);
        (*row.value)->setGeometry(ValueLeft, row.top, ValueWidth, RowHeight);
    }

    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->move(150, 270);
    // Enter presses it; Esc closes the dialog the same way.
    btn_OK->setDefault(true);
    btn_OK->setAutoDefault(true);
    // Both Enter and the OK button reach close(), so there is a single way out of the window.
    connect(btn_OK, &QPushButton::clicked, this, &Tfrm_Properties::btn_OKClick);
}

void Tfrm_Properties::btn_OKClick() {
    close();
}

// The base handler runs first. m_shown limits FormShow to the first showing, so showing the window
// again after hiding it keeps the icon it already has.
void Tfrm_Properties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The icon is looked up only after a first paint, so the window appears before a file-type lookup
// that may be slow.
void Tfrm_Properties::FormShow() {
    // Paint first; no user input is taken here, so the command cannot run twice over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Either way the icon follows the extension alone.
    const QString source = txt_Source->text();
    const QIcon icon = GetFileIcon(QFileInfo::exists(source) ? source : txt_Name->text());
    // Drawn at IconSide, which matches the 32×32 geometry given to Image1.
    Image1->setPixmap(icon.pixmap(IconSide, IconSide));
}

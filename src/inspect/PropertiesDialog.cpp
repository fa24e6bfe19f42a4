#include "inspect/PropertiesDialog.h"

#include "common/FileTypeName.h"
#include "filelist/FileRow.h"
#include "inspect/PropertiesText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int ClientWidth = 375;
constexpr int ClientHeight = 314;
constexpr int IconSide = 32;
constexpr int LabelLeft = 16;
constexpr int ValueLeft = 104;
constexpr int ValueWidth = 257;
constexpr int RowHeight = 21;

QLineEdit* MakeValue(QWidget* parent, const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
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

PropertiesDialog::PropertiesDialog(const FileRow& row, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_name(row.caption), m_path(row.sub(SubItem::Path)) {
    setObjectName(QStringLiteral("frm_Properties"));
    setWindowTitle(QStringLiteral("Properties"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setFixedSize(ClientWidth, ClientHeight);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setGeometry(16, 16, IconSide, IconSide);
    QLineEdit* nameEdit = MakeValue(this, "txt_Name", m_name);
    nameEdit->setGeometry(80, 24, 281, RowHeight);

    struct Field {
        const char* labelName;
        const char* caption;
        const char* valueName;
        QString value;
        int top;
    };
    const Field fields[] = {
        {"Label1", "Type:", "txt_Type", GetFileTypeName(m_path), 80},
        {"Label3", "Size:", "txt_Size", PropertiesSizeText(row.sizeBytes()), 104},
        {"Label4", "Duration:", "txt_Duration", row.sub(SubItem::DurationText), 128},
        {"Label2", "Frame rate:", "txt_FrameRate", row.sub(SubItem::FrameRate), 152},
        {"Label5", "BitRate:", "txt_Bitrate", row.sub(SubItem::VideoBitRate), 176},
        {"Label6", "Frame size:", "txt_FrameSize", row.sub(SubItem::FrameSize), 200},
        {"Label7", "Source:", "txt_Source", m_path, 224},
    };
    for (const Field& field : fields) {
        QLabel* label = MakeLabel(this, field.labelName, QString::fromLatin1(field.caption));
        label->setGeometry(LabelLeft, field.top, ValueLeft - LabelLeft, RowHeight);
        QLineEdit* value = MakeValue(this, field.valueName, field.value);
        value->setGeometry(ValueLeft, field.top, ValueWidth, RowHeight);
    }

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btn_OK"));
    okButton->move(150, 270);
    // Enter presses it; Esc closes the dialog the same way.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

void PropertiesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        ShowIcon();
    }
}

void PropertiesDialog::ShowIcon() {
    // Paint first; no user input is taken here, so the command cannot run twice over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Either way the icon follows the extension alone.
    const QIcon icon = GetFileIcon(QFileInfo::exists(m_path) ? m_path : m_name);
    m_icon->setPixmap(icon.pixmap(IconSide, IconSide));
}

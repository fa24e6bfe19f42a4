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
#include <QScrollArea>
#include <QScrollBar>

namespace {
constexpr int ClientWidth = 375;
constexpr int ClientHeight = 314;
constexpr int IconSide = 32;
constexpr int LabelLeft = 16;
constexpr int ValueLeft = 104;
constexpr int ValueWidth = 257;
constexpr int RowHeight = 21;
constexpr int RowStep = 24;
constexpr int StreamsTop = 248; // under "Source:"
// More streams than this scroll, so that the window keeps to the screen.
constexpr int MaxStreamRows = 8;
constexpr int OkLeft = 150;
constexpr int OkTop = 270;
// What a line edit keeps free on either side of its text.
constexpr int LineEditTextMargin = 2;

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

// Shows text whole when it fits, else elided with the whole text as the tooltip, and
// always from its first character on, in line with the other values.
void ShowFitted(QLineEdit* edit, const QString& text, Qt::TextElideMode mode) {
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - margins.left() - margins.right() -
                     2 * LineEditTextMargin;
    const QString shown = edit->fontMetrics().elidedText(text, mode, room);
    edit->setText(shown);
    edit->setToolTip(shown == text ? QString() : text);
    edit->setCursorPosition(0);
}

QList<TStreamInfo> ReadStreams(const FrameDecoderFactory& decoderFactory,
                               const QString& libraryFolder, const QString& path) {
    if (!decoderFactory)
        return {};
    const std::unique_ptr<FrameDecoder> decoder = decoderFactory();
    if (!decoder || (!decoder->AVLibLoaded() && !decoder->LoadAVLib(libraryFolder)) ||
        !decoder->LoadFile(path))
        return {};
    return decoder->FileStreamInfo().Streams;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

PropertiesDialog::PropertiesDialog(const FileRow& row, const FrameDecoderFactory& decoderFactory,
                                   const QString& libraryFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_name(row.caption), m_path(row.sub(SubItem::Path)) {
    setObjectName(QStringLiteral("frm_Properties"));
    setWindowTitle(QStringLiteral("Properties"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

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
        {"Label5", "BitRate:", "txt_Bitrate", PropertiesBitRateText(row.sub(SubItem::VideoBitRate)),
         176},
        {"Label6", "Frame size:", "txt_FrameSize", row.sub(SubItem::FrameSize), 200},
        {"Label7", "Source:", "txt_Source", QString(), 224},
    };
    for (const Field& field : fields) {
        QLabel* label = MakeLabel(this, field.labelName, QString::fromLatin1(field.caption));
        label->setGeometry(LabelLeft, field.top, ValueLeft - LabelLeft, RowHeight);
        QLineEdit* value = MakeValue(this, field.valueName, field.value);
        value->setGeometry(ValueLeft, field.top, ValueWidth, RowHeight);
    }
    // A long path keeps both its start and its file name in sight.
    ShowFitted(findChild<QLineEdit*>(QStringLiteral("txt_Source")), m_path, Qt::ElideMiddle);

    const QList<TStreamInfo> streams = ReadStreams(decoderFactory, libraryFolder, m_path);
    AddStreams(streams);
    const int streamRows = static_cast<int>(qMin<qsizetype>(streams.size(), MaxStreamRows));
    setFixedSize(ClientWidth, ClientHeight + streamRows * RowStep);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btn_OK"));
    okButton->move(OkLeft, OkTop + streamRows * RowStep);
    // Enter presses it; Esc closes the dialog the same way.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

void PropertiesDialog::AddStreams(const QList<TStreamInfo>& streams) {
    if (streams.isEmpty())
        return;
    // The rows go straight under the fields, or into a list that scrolls when there are many.
    QWidget* rows = this;
    int top = StreamsTop;
    int valueWidth = ValueWidth;
    if (streams.size() > MaxStreamRows) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("sb_Streams"));
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setGeometry(0, StreamsTop, ClientWidth, MaxStreamRows * RowStep);
        const int listWidth = ClientWidth - area->verticalScrollBar()->sizeHint().width();
        rows = new QWidget;
        rows->resize(listWidth, static_cast<int>(streams.size()) * RowStep);
        area->setWidget(rows);
        top = 0;
        valueWidth = qMin(ValueWidth, listWidth - ValueLeft);
    }
    for (int i = 0; i < streams.size(); ++i) {
        const QByteArray labelName = "lbl_Stream" + QByteArray::number(i);
        const QByteArray valueName = "txt_Stream" + QByteArray::number(i);
        QLabel* label =
            MakeLabel(rows, labelName.constData(), PropertiesStreamCaption(streams[i].Kind));
        label->setGeometry(LabelLeft, top + i * RowStep, ValueLeft - LabelLeft, RowHeight);
        QLineEdit* value = MakeValue(rows, valueName.constData(), QString());
        value->setGeometry(ValueLeft, top + i * RowStep, valueWidth, RowHeight);
        ShowFitted(value, PropertiesStreamText(streams[i]), Qt::ElideRight);
    }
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

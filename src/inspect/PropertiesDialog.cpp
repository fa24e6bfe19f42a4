#include "inspect/PropertiesDialog.h"

#include "common/FileTypeName.h"
#include "filelist/FileRow.h"
#include "inspect/PropertiesText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {
constexpr int ClientWidth = 375;
constexpr int ClientHeight = 314;
constexpr int IconSide = 32;
constexpr int LabelLeft = 16;
constexpr int ValueLeft = 104;
constexpr int ValueWidth = 257;
constexpr int NameLeft = 80;
constexpr int NameWidth = 281;
// What the window's frame may take beside its contents, on the screen.
constexpr int FrameAllowance = 16;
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

// What a line edit of `width` leaves its text, and the width that leaves a text its room.
int TextRoom(const QLineEdit* edit, int width) {
    const QMargins margins = edit->textMargins();
    return width - margins.left() - margins.right() - 2 * LineEditTextMargin;
}

int WidthFor(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(text) + 2 * LineEditTextMargin + 1;
}

// The whole text, to be selected and copied, from its first character on, in line with the
// other values; the tooltip has it too when the field cannot show all of it.
void ShowWhole(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
    const bool fits = edit->fontMetrics().horizontalAdvance(text) <= TextRoom(edit, edit->width());
    edit->setToolTip(fits ? QString() : text);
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
        {"Label7", "Source:", "txt_Source", m_path, 224},
    };
    const QList<TStreamInfo> streams = ReadStreams(decoderFactory, libraryFolder, m_path);
    QStringList streamTexts;
    for (const TStreamInfo& stream : streams)
        streamTexts.append(PropertiesStreamText(stream));

    // The window grows with its widest value, up to the screen; what is wider still scrolls
    // in its field.
    const QFontMetrics metrics = fontMetrics();
    int needed = WidthFor(metrics, m_name) - NameWidth;
    for (const Field& field : fields)
        needed = qMax(needed, WidthFor(metrics, field.value) - ValueWidth);
    const int scrollBar =
        streams.size() > MaxStreamRows ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    for (const QString& text : streamTexts)
        needed = qMax(needed, WidthFor(metrics, text) + scrollBar - ValueWidth);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room =
        screen ? screen->availableGeometry().width() - FrameAllowance - ClientWidth : 0;
    m_extraWidth = qBound(0, needed, qMax(0, room));

    QLineEdit* nameEdit = MakeValue(this, "txt_Name", QString());
    nameEdit->setGeometry(NameLeft, 24, NameWidth + m_extraWidth, RowHeight);
    ShowWhole(nameEdit, m_name);
    for (const Field& field : fields) {
        QLabel* label = MakeLabel(this, field.labelName, QString::fromLatin1(field.caption));
        label->setGeometry(LabelLeft, field.top, ValueLeft - LabelLeft, RowHeight);
        QLineEdit* value = MakeValue(this, field.valueName, QString());
        value->setGeometry(ValueLeft, field.top, ValueWidth + m_extraWidth, RowHeight);
        ShowWhole(value, field.value);
    }

    AddStreams(streams, streamTexts);
    const int streamRows = static_cast<int>(qMin<qsizetype>(streams.size(), MaxStreamRows));
    setFixedSize(ClientWidth + m_extraWidth, ClientHeight + streamRows * RowStep);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btn_OK"));
    okButton->move(OkLeft + m_extraWidth / 2, OkTop + streamRows * RowStep);
    // Enter presses it; Esc closes the dialog the same way.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

void PropertiesDialog::AddStreams(const QList<TStreamInfo>& streams, const QStringList& texts) {
    if (streams.isEmpty())
        return;
    // The rows go straight under the fields, or into a list that scrolls when there are many.
    QWidget* rows = this;
    int top = StreamsTop;
    const int width = ClientWidth + m_extraWidth;
    int valueWidth = ValueWidth + m_extraWidth;
    if (streams.size() > MaxStreamRows) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("sb_Streams"));
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setGeometry(0, StreamsTop, width, MaxStreamRows * RowStep);
        const int listWidth = width - area->verticalScrollBar()->sizeHint().width();
        rows = new QWidget;
        rows->resize(listWidth, static_cast<int>(streams.size()) * RowStep);
        area->setWidget(rows);
        top = 0;
        valueWidth = qMin(valueWidth, listWidth - ValueLeft);
    }
    for (int i = 0; i < streams.size(); ++i) {
        const QByteArray labelName = "lbl_Stream" + QByteArray::number(i);
        const QByteArray valueName = "txt_Stream" + QByteArray::number(i);
        QLabel* label =
            MakeLabel(rows, labelName.constData(), PropertiesStreamCaption(streams[i].Kind));
        label->setGeometry(LabelLeft, top + i * RowStep, ValueLeft - LabelLeft, RowHeight);
        QLineEdit* value = MakeValue(rows, valueName.constData(), QString());
        value->setGeometry(ValueLeft, top + i * RowStep, valueWidth, RowHeight);
        ShowWhole(value, texts[i]);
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

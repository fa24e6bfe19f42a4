/*
 * A read-only text edit used as an append-only coloured log. AddLine puts each text in its own
 * block with a single character format, and Lines reads the blocks back. UseDarkColors sets state
 * that ColorOf reads on every later AddLine, so lines already written keep their colours.
 */
#include "common/LogPane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

LogPane::LogPane(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without undo history, a long log does not keep every insertion on the undo stack.
    setUndoRedoEnabled(false);
}

void LogPane::UseDarkColors(bool dark, const QColor& textColor) {
    m_dark = dark;
    // An invalid colour, such as the default argument, falls back to white.
    m_darkText = textColor.isValid() ? textColor : QColor(Qt::white);
}

QColor LogPane::ColorOf(LogColor color) const {
    switch (color) {
    case LogColor::Black:
        return m_dark ? m_darkText : QColor(0x00, 0x00, 0x00);
    case LogColor::Blue:
        return m_dark ? QColor(0x62, 0xA2, 0xE4) : QColor(0x00, 0x00, 0xFF);
    case LogColor::Green:
        return m_dark ? QColor(0x37, 0xDD, 0x82) : QColor(0x00, 0x80, 0x00);
    case LogColor::Red:
        return m_dark ? QColor(0xE4, 0x61, 0x61) : QColor(0xFF, 0x00, 0x00);
    case LogColor::Maroon:
        // Maroon stays the same under both themes.
        return QColor(0x80, 0x00, 0x00);
    case LogColor::Grey:
        break;
    }
    return QColor(0x80, 0x80, 0x80);
}

void LogPane::AddLine(const QString& text, LogColor color, bool bold) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(ColorOf(color));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // A new block is inserted only before the second and later lines, so the document never starts
    // with an empty line.
    if (m_firstLineWritten)
        cursor.insertBlock();
    m_firstLineWritten = true;
    cursor.insertText(text, format);
    // Scrolls after every insertion so the newest line stays in view.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QStringList LogPane::Lines() const {
    QStringList lines;
    // An untouched document still holds one empty block; returning it would save a blank line.
    if (!m_firstLineWritten)
        return lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

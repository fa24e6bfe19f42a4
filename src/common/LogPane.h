#pragma once

#include "common/LogColor.h"

#include <QColor>
#include <QTextEdit>

// The read-only coloured log of the run and burn windows: one line per call, each in one
// colour, always scrolled to its end.
class LogPane : public QTextEdit {
    Q_OBJECT
public:
    explicit LogPane(QWidget* parent = nullptr);

    void AddLine(const QString& text, LogColor color, bool bold = false);

    // Under the dark theme black becomes the theme's text colour and blue, green and red
    // lighter shades; call before adding lines.
    void UseDarkColors(bool dark, const QColor& textColor = QColor());
    QColor ColorOf(LogColor color) const;

    // The log as plain lines, as it is saved.
    QStringList Lines() const;

private:
    bool m_dark = false;
    bool m_firstLineWritten = false;
    QColor m_darkText;
};

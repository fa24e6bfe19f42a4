/*
 * Splits option text in a single character-by-character pass shared by SplitOptionText and
 * HasUnclosedQuote. Each of these keeps only the half of the scan's result it needs. OptionValue
 * then looks a name up among the split arguments.
 */
#include "common/OptionText.h"

namespace {
// The one scan behind splitting and checking, so the two can never disagree on where a
// quote ends.
QStringList ScanOptionText(const QString& text, bool& unclosedQuote) {
    unclosedQuote = false;
    QStringList arguments;
    QString current;
    // A quoted empty text is an argument of its own, so a word can exist while empty.
    bool inWord = false;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            inWord = true;
            for (++i; i < length && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < length &&
                    (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\\')))
                    ++i;
                current += text.at(i);
            }
            // The loop reached the end of the text rather than a closing quote; the quoted part
            // still joins the argument.
            if (i >= length)
                unclosedQuote = true;
        } else if (c == QLatin1Char('\'')) {
            inWord = true;
            for (++i; i < length && text.at(i) != QLatin1Char('\''); ++i)
                current += text.at(i);
            if (i >= length)
                unclosedQuote = true;
        } else if (c == QLatin1Char('\\')) {
            inWord = true;
            // A trailing lone backslash has nothing to escape and is kept as itself.
            if (i + 1 < length)
                ++i;
            current += text.at(i);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                   c == QLatin1Char('\r')) {
            // inWord, not whether current is empty, decides here. So a b with "" between them
            // gives three arguments, the middle one empty, while a run of blanks gives none.
            if (inWord)
                arguments << current;
            current.clear();
            inWord = false;
        } else {
            inWord = true;
            current += c;
        }
    }
    if (inWord)
        arguments << current;
    return arguments;
}
} // namespace

QStringList SplitOptionText(const QString& text) {
    bool unclosedQuote = false;
    return ScanOptionText(text, unclosedQuote);
}

bool HasUnclosedQuote(const QString& text) {
    bool unclosedQuote = false;
    ScanOptionText(text, unclosedQuote);
    return unclosedQuote;
}

QString OptionValue(const QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.lastIndexOf(name);
    // For example, ["-b:a","96k","-b:a","128k"] gives "128k". A name that is the last argument
    // gives empty text.
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

/*
 * Writes every box as one "caption: text" line to standard error and answers every question No,
 * without waiting for anyone.
 */
#include "common/StderrMessageBoxes.h"

#include "common/LineBreaks.h"

#include <cstdio>

namespace {
void Print(const QString& caption, const QString& text) {
    // The lines of the text stay lines: ffmpeg's reasons are one to a line.
    const QByteArray line = (caption + QStringLiteral(": ") + CrToLineBreaks(text)).toLocal8Bit();
    // The newline ends each message, so consecutive messages stay on separate lines in the log.
    std::fprintf(stderr, "%s\n", line.constData());
}
} // namespace

void StderrMessageBoxes::Show(QWidget*, const QString& text, const QString& caption, Icon) {
    Print(caption, text);
}

bool StderrMessageBoxes::AskYesNo(QWidget*, const QString& text, const QString& caption, Icon) {
    // The appended " No" records in the log which answer was given.
    Print(caption, text + QStringLiteral(" No"));
    return false;
}

MessageBoxes::Answer StderrMessageBoxes::Ask(QWidget* owner, const Question& question) {
    // Ask reuses AskYesNo, so its answer is always No: never a to-all answer, and neither
    // offerToAll nor the default answer plays any part.
    return AskYesNo(owner, question.text, question.caption, question.icon) ? Answer::Yes
                                                                           : Answer::No;
}

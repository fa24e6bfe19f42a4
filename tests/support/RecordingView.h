/*
 * Stands in for the run window in tests: each RunView call the run makes is stored in a public
 * field that the test reads afterwards. The two callbacks let a test act while a log line arrives
 * or while a question is open. Answers to overwrite questions come first from the answers queue,
 * one per question in order, then from answerYes once the queue is empty. bar starts at -1, so a
 * test can tell that the run never set it.
 */
#pragma once

#include "jobs/RunMachine.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// A run window that records what the run shows it and answers its questions as told.
class RecordingView : public RunView {
public:
    // log and colors grow together, so entry i of one belongs to entry i of the other; boldLines
    // keeps only the text, so a repeated bold line appears once per call.
    void AddLog(const QString& text, LogColor color, bool bold) override {
        log << text;
        colors << color;
        if (bold)
            boldLines << text;
        // onLog runs after the line is stored, so the callback already finds it in log.
        if (onLog)
            onLog(text);
    }
    void SetCaption(const QString& text) override { caption = text; }
    void SetFileLabel(const QString& text) override { fileLabel = text; }
    void SetBarPosition(int percent) override { bar = percent; }
    void SetPercentText(const QString& text) override { percentText = text; }
    void SetSizeText(const QString& text) override { sizeText = text; }
    void SetElapsedText(const QString& text) override { elapsed = text; }
    void SetRemainingText(const QString& text) override { remaining = text; }
    void SetPauseCaption(const QString& text) override { pauseCaption = text; }
    void EnableStopAndPause(bool enabled) override { stopEnabled = enabled; }
    void HideStopAndPause() override { stopHidden = true; }
    void EnableClose(bool enabled) override { closeEnabled = enabled; }
    // The question is recorded before onAsk runs, so the callback can inspect asked; e.g. answers
    // {No, Yes} with answerYes false give No, then Yes, then No for every later question.
    MessageBoxes::Answer AskOverwrite(const MessageBoxes::Question& question) override {
        questions << question.text;
        asked << question;
        if (onAsk)
            onAsk();
        if (!answers.isEmpty())
            return answers.takeFirst();
        return answerYes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No;
    }
    void Beep() override { ++beeps; }
    void ErrorBeep() override { ++errorBeeps; }
    void SetTaskbarVisible(bool visible) override { taskbarVisible = visible; }
    // Kept as text such as "3/10" for position 3 of maximum 10, one entry per call, so a test
    // compares the whole sequence.
    void SetTaskbarProgress(int position, int maximum) override {
        taskbar << QStringLiteral("%1/%2").arg(position).arg(maximum);
    }
    void SetRunningFiles(const QList<RunningFile>& files) override { running = files; }
    void RunOver(const RunTally& tally) override { over = tally; }
    void EndUnattended() override { ++unattendedEnds; }

    QStringList log;
    QList<LogColor> colors;
    QStringList boldLines;
    QString caption, fileLabel, percentText, sizeText, elapsed, remaining, pauseCaption;
    int bar = -1;
    bool stopEnabled = false, stopHidden = false, closeEnabled = true, answerYes = false;
    bool taskbarVisible = false;
    QStringList questions, taskbar;
    QList<MessageBoxes::Question> asked;
    QList<MessageBoxes::Answer> answers; // before answerYes
    // Empty until RunOver is called, which tells a run that never ended from one that ended with
    // an empty tally.
    std::optional<RunTally> over;
    int beeps = 0, errorBeeps = 0, unattendedEnds = 0;
    std::function<void(const QString&)> onLog;
    std::function<void()> onAsk; // runs while the question is open
    QList<RunningFile> running;
};

/*
 * Drives QtMessageBoxes::Ask through a real modal box. A zero-delay timer is queued before Ask, so
 * it fires once the box is showing. It waits for the box to become the active modal widget,
 * records its buttons and text, and presses Enter. The table checks that Enter returns the
 * question's default answer and that the to-all buttons appear only when offered. It also checks
 * that the carriage return in the question text reaches the box as a line feed.
 */
#include "common/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
struct Seen {
    QMessageBox::StandardButtons buttons;
    QString text;
};

// Asks, looks at the box that shows and presses Enter in it.
MessageBoxes::Answer AskAndPressEnter(const MessageBoxes::Question& question, Seen& seen) {
    QTimer::singleShot(0, [&seen] {
        // If no box becomes modal before the wait ends, the callback returns without recording or
        // pressing anything, so the checks on seen then fail.
        if (!QTest::qWaitFor(
                [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }))
            return;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        seen.buttons = box->standardButtons();
        seen.text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QtMessageBoxes boxes;
    return boxes.Ask(nullptr, question);
}

TEST(QtMessageBoxes, EnterGivesTheDefaultAnswerAndToAllButtonsShowWhenOffered) {
    using A = MessageBoxes::Answer;
    const struct {
        const char* name;
        bool offerToAll;
        A defaultAnswer;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {"Yes/No, No by default", false, A::No, QMessageBox::Yes | QMessageBox::No},
        {"with the to-all buttons", true, A::Yes,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll},
        {"No to all by default", true, A::NoToAll,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll},
    };
    for (const auto& c : cases) {
        MessageBoxes::Question question;
        question.text = QStringLiteral("first\rsecond");
        question.caption = QStringLiteral("Warning");
        question.offerToAll = c.offerToAll;
        question.defaultAnswer = c.defaultAnswer;
        Seen seen;
        EXPECT_EQ(AskAndPressEnter(question, seen), c.defaultAnswer) << c.name;
        EXPECT_EQ(seen.buttons, c.buttons) << c.name;
        EXPECT_EQ(seen.text, QStringLiteral("first\nsecond")) << c.name;
    }
}
} // namespace

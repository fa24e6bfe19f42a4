#include "jobs/OrderedLog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// A log over `files` records, driven by steps: "0:text" adds a line to file 0's block, "end 0"
// ends file 0 (as a run does: its outcome, then the release), anything else is a line of the
// run.
struct Driven {
    Driven(int files, bool hold)
        : records(static_cast<std::size_t>(files)),
          log(records, [this](const LogLine& line) { shown << line.text; }) {
        log.SetHoldBlocks(hold);
    }

    void Do(const QStringList& steps) {
        for (const QString& step : steps) {
            if (step.startsWith(QStringLiteral("end "))) {
                records[step.mid(4).toUInt()].outcome = FileOutcome::Converted;
                log.ReleaseReady();
            } else if (step.size() > 1 && step[0].isDigit() && step[1] == QLatin1Char(':')) {
                log.AddFileLine(step.left(1).toInt(), step.mid(2), LogColor::Black);
            } else {
                log.AddRunLine(step, LogColor::Maroon);
            }
        }
    }

    std::vector<FileRecord> records;
    QStringList shown;
    OrderedLog log;
};

TEST(OrderedLog, ALineOfTheRunFollowsTheBlocksThatEndedBeforeIt) {
    const struct {
        const char* name;
        int files;
        bool hold;
        QStringList steps;
        QStringList shown;
    } cases[] = {
        {"nothing ended yet: at once",
         2,
         true,
         {"0:a", "Paused!", "0:a2", "end 0"},
         {"Paused!", "a", "a2"}},
        {"between a file that ended before it and one that ends after",
         2,
         true,
         {"0:a", "1:b", "end 0", "Paused!", "end 1"},
         {"a", "Paused!", "b"}},
        // File 2 ended before the pause while file 1 still converted: the list order puts
        // file 1 first, so the pause and the stop wait for both.
        {"a later file ended first",
         2,
         true,
         {"0:a", "1:b", "end 1", "Paused!", "Cancelled by user!", "0:stopped", "end 0"},
         {"a", "stopped", "b", "Paused!", "Cancelled by user!"}},
        {"a file that ends after a waiting line still comes after it",
         3,
         true,
         {"0:a", "1:b", "2:c", "end 1", "Paused!", "end 2", "end 0"},
         {"a", "b", "Paused!", "c"}},
        {"one file at a time: as they come",
         2,
         false,
         {"0:a", "Paused!", "0:a2", "end 0", "Resumed!", "1:b"},
         {"a", "Paused!", "a2", "Resumed!", "b"}},
    };
    for (const auto& c : cases) {
        Driven driven(c.files, c.hold);
        driven.Do(c.steps);
        EXPECT_EQ(driven.shown, c.shown) << c.name;
        EXPECT_EQ(driven.log.Lines(), c.shown) << c.name;
    }
}

// A run that ends (or the program) before a held file has: what is still held comes out in
// the order it would have, run lines included.
TEST(OrderedLog, WhatIsHeldBackComesOutInItsPlace) {
    Driven driven(3, true);
    driven.Do({"0:a", "1:b", "end 1", "Cancelled by user!", "2:c"});
    ASSERT_TRUE(driven.shown.isEmpty());
    const QStringList rest{"a", "b", "Cancelled by user!", "c"};
    EXPECT_EQ(driven.log.Unshown(), rest);
    driven.log.ReleaseAll();
    EXPECT_EQ(driven.shown, rest);
    EXPECT_TRUE(driven.log.Unshown().isEmpty());
}
} // namespace

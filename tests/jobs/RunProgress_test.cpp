#include "jobs/RunProgress.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 S = 1000000; // one second in microseconds

TEST(RunProgress, PercentAndRemainingTimeOfTheWholeRun) {
    struct FileState {
        qint64 expected;
        qint64 reached;
        bool ended;
    };
    const struct {
        const char* name;
        std::vector<FileState> files;
        qint64 elapsed;
        int percent;
        std::optional<qint64> remaining;
    } cases[] = {
        {"nothing yet", {{10 * S, 0, false}, {30 * S, 0, false}}, 3, 0, std::nullopt},
        {"half of the first", {{10 * S, 5 * S, false}, {30 * S, 0, false}}, 10, 12, 70},
        {"two at once", {{10 * S, 5 * S, false}, {30 * S, 15 * S, false}}, 10, 50, 10},
        {"one done, one under way", {{10 * S, 10 * S, true}, {30 * S, 10 * S, false}}, 20, 50, 20},
        // A skipped file is behind the run but was not converted: no pace from it.
        {"one skipped", {{10 * S, 0, true}, {30 * S, 0, false}}, 5, 25, std::nullopt},
        {"one skipped, one under way", {{10 * S, 0, true}, {30 * S, 6 * S, false}}, 6, 40, 24},
        {"every length unknown", {{0, 4 * S, false}, {-1, 0, false}}, 8, -1, 0},
        {"past its length", {{10 * S, 12 * S, false}}, 5, 100, 0},
        {"all done", {{10 * S, 10 * S, true}, {30 * S, 30 * S, true}}, 40, 100, 0},
    };
    for (const auto& c : cases) {
        std::vector<qint64> lengths;
        for (const FileState& file : c.files)
            lengths.push_back(file.expected);
        RunProgress progress(lengths);
        for (int i = 0; i < static_cast<int>(c.files.size()); ++i) {
            progress.SetReached(i, c.files[static_cast<std::size_t>(i)].reached);
            if (c.files[static_cast<std::size_t>(i)].ended)
                progress.SetEnded(i, false);
        }
        EXPECT_EQ(progress.Percent(), c.percent) << c.name;
        EXPECT_EQ(progress.RemainingSeconds(c.elapsed), c.remaining) << c.name;
    }
}

TEST(RunProgress, LengthsLearnedLaterAndPerFileShares) {
    RunProgress progress({0, 20 * S});
    EXPECT_EQ(progress.FilePercent(0), -1);
    progress.SetExpected(0, 20 * S);
    progress.SetExpected(0, -1); // an unknown length does not undo a known one
    progress.SetReached(0, 5 * S);
    EXPECT_EQ(progress.FilePercent(0), 25);
    EXPECT_EQ(progress.Percent(), 12);
    EXPECT_EQ(progress.FilePercent(7), -1);
    progress.SetReached(7, S); // not a file of the run: nothing happens
    EXPECT_EQ(progress.Percent(), 12);
    // Converted to its end, though the last report was earlier; 25 s in 10 s, 15 s to go.
    progress.SetEnded(0, true);
    progress.SetReached(1, 5 * S);
    EXPECT_EQ(progress.RemainingSeconds(10), 6);
}
} // namespace

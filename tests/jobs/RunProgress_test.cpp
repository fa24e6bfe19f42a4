#include "jobs/RunProgress.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 S = 1000000; // one second in microseconds

TEST(RunProgress, PercentAndRemainingTimeOfTheWholeRun) {
    enum End { Open, Converted, NotConverted };
    struct FileState {
        qint64 expected;
        qint64 reached;
        End end;
    };
    const struct {
        const char* name;
        std::vector<FileState> files;
        qint64 elapsed;
        int percent;
        std::optional<qint64> remaining;
    } cases[] = {
        {"nothing yet", {{10 * S, 0, Open}, {30 * S, 0, Open}}, 3, 0, std::nullopt},
        {"half of the first", {{10 * S, 5 * S, Open}, {30 * S, 0, Open}}, 10, 12, 70},
        {"two at once", {{10 * S, 5 * S, Open}, {30 * S, 15 * S, Open}}, 10, 50, 10},
        {"one done, one under way",
         {{10 * S, 10 * S, Converted}, {30 * S, 10 * S, Open}},
         20,
         50,
         20},
        // A skipped file was not converted: neither done nor a source of pace.
        {"one skipped", {{10 * S, 0, NotConverted}, {30 * S, 0, Open}}, 5, 0, std::nullopt},
        {"one skipped, one under way",
         {{10 * S, 0, NotConverted}, {30 * S, 6 * S, Open}},
         6,
         15,
         24},
        // A file that failed halfway was not done; its time in the converter still sets the
        // pace.
        {"one failed halfway, one under way",
         {{10 * S, 5 * S, NotConverted}, {30 * S, 5 * S, Open}},
         10,
         12,
         25},
        {"every length unknown", {{0, 4 * S, Open}, {-1, 0, Open}}, 8, -1, 0},
        {"past its length", {{10 * S, 12 * S, Open}}, 5, 100, 0},
        {"all done", {{10 * S, 10 * S, Converted}, {30 * S, 30 * S, Converted}}, 40, 100, 0},
        {"all failed", {{10 * S, 10 * S, NotConverted}, {30 * S, 2 * S, NotConverted}}, 4, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<qint64> lengths;
        for (const FileState& file : c.files)
            lengths.push_back(file.expected);
        RunProgress progress(lengths);
        for (int i = 0; i < static_cast<int>(c.files.size()); ++i) {
            const FileState& file = c.files[static_cast<std::size_t>(i)];
            progress.SetReached(i, file.reached);
            if (file.end != Open)
                progress.SetEnded(i, file.end == Converted);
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
// What a run shows at its end: by length where any is known, by the files converted where
// none is.
TEST(RunProgress, TheShareDoneAtTheEnd) {
    const struct {
        const char* name;
        std::vector<qint64> lengths;
        std::vector<bool> converted;
        int percent;
    } cases[] = {
        {"by length", {10 * S, 30 * S}, {false, true}, 75},
        {"by files when no length is known", {0, 0, 0}, {true, false, false}, 33},
        {"nothing converted", {0, 0}, {false, false}, 0},
        {"no files", {}, {}, -1},
    };
    for (const auto& c : cases) {
        RunProgress progress(c.lengths);
        for (std::size_t i = 0; i < c.converted.size(); ++i)
            progress.SetEnded(static_cast<int>(i), c.converted[i]);
        EXPECT_EQ(progress.FinalPercent(), c.percent) << c.name;
    }
}
} // namespace

#include "platform/PictureCache.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using Cache = PictureCache<int>;

std::vector<int64_t> KeptTimes(const Cache& cache, int64_t from, int64_t to) {
    std::vector<int64_t> kept;
    for (int64_t time = from; time <= to; ++time)
        if (cache.Contains(time))
            kept.push_back(time);
    return kept;
}

TEST(PictureCache, EvictsThePicturesFarthestFromTheAnchorFirst) {
    const struct {
        qint64 budget;
        int64_t anchor;
        std::size_t keep;
        std::vector<int64_t> kept;
    } cases[] = {
        {1000, 7, 4, {6, 7, 8, 9}}, // a tie in distance drops the earlier picture
        {1000, 2, 3, {1, 2, 3}},
        {1000, NoStreamTime, 3, {7, 8, 9}},
        {35, 5, 1000, {4, 5, 6}}, // the budget counts bytes
        {0, 5, 1000, {5}},        // the last picture stays whatever the budget
    };
    for (const auto& c : cases) {
        Cache cache(c.budget);
        for (int64_t time = 0; time < 10; ++time)
            cache.Put(time, time - 1, static_cast<int>(time), 10);
        cache.Evict(c.anchor, c.keep);
        EXPECT_EQ(KeptTimes(cache, 0, 9), c.kept) << c.budget << " " << c.anchor;
    }
}

TEST(PictureCache, ReplacingAPictureCountsItsBytesOnce) {
    Cache cache(30);
    for (const int64_t time : {10, 20, 30})
        cache.Put(time, NoStreamTime, 0, 10);
    cache.Put(20, NoStreamTime, 7, 10);
    cache.Evict(20, 1000);
    EXPECT_EQ(KeptTimes(cache, 0, 40), (std::vector<int64_t>{10, 20, 30}));
    const int* replaced = cache.Find(20);
    EXPECT_TRUE(replaced && *replaced == 7);
}

TEST(PictureCache, StepsOnlyAlongLinksBetweenKeptPictures) {
    Cache cache(1000);
    cache.Put(10, NoStreamTime, 0, 1);
    cache.Put(20, 10, 0, 1);
    cache.Put(30, 20, 0, 1);
    cache.Put(50, NoStreamTime, 0, 1); // a new run after a jump: nothing proves 40 is not there
    EXPECT_EQ(cache.Next(10), 20);
    EXPECT_EQ(cache.Previous(30), 20);
    EXPECT_EQ(cache.Next(30), NoStreamTime);
    EXPECT_EQ(cache.Previous(50), NoStreamTime);
    EXPECT_EQ(cache.Next(25), NoStreamTime);
    cache.Put(30, NoStreamTime, 0, 1); // decoded again from a run that started at it
    EXPECT_EQ(cache.Previous(30), 20);

    cache.Evict(0, 2); // 30 and 50 go
    EXPECT_EQ(cache.Next(20), NoStreamTime);
    cache.Put(30, NoStreamTime, 0, 1); // back again: what the run proved still holds
    EXPECT_EQ(cache.Next(20), 30);
    EXPECT_EQ(cache.Previous(30), 20);
}
} // namespace

/*
 * Tests a queue of frame requests that merges and supersedes work before a consumer takes it. Push
 * returns a serial for each request, and runs of the same step with the same slider flag merge
 * into one request with a count. A jump or key jump drops earlier pending steps and jumps but
 * keeps an Open. WaitPop hands out the front request along with the queue's current generation.
 * Only a jump advances that generation, so a consumer can tell that work it already took is moot;
 * Close ends the waiting.
 */
#include "inspect/FrameRequestQueue.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
using Kind = FrameRequest::Kind;

// Sets only kind, fromSlider and target; count and serial keep whatever the struct's defaults are.
FrameRequest Request(Kind kind, bool fromSlider = false, qint64 target = 0) {
    FrameRequest request;
    request.kind = kind;
    request.fromSlider = fromSlider;
    request.target = target;
    return request;
}

// Renders the pending requests compactly: three merged Next become "nextx3", and a slider jump to
// 9 becomes "jump@9s".
QString Describe(const std::deque<FrameRequest>& pending) {
    QStringList parts;
    for (const FrameRequest& r : pending) {
        // Indexed by the cast kind, so this order must follow the enumerators of
        // FrameRequest::Kind.
        static const char* const names[] = {"open",    "next", "prev",   "nextkey",
                                            "prevkey", "jump", "keyjump"};
        QString part = QLatin1String(names[static_cast<int>(r.kind)]);
        // Jumps show their target and never a count; other kinds show a count only when it is not
        // 1.
        if (r.kind == Kind::Jump || r.kind == Kind::KeyJump)
            part += QLatin1Char('@') + QString::number(r.target);
        else if (r.count != 1)
            part += QLatin1Char('x') + QString::number(r.count);
        if (r.fromSlider)
            part += QLatin1Char('s');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Held keys and fast drags: every step is made exactly once, and a jump makes the work
// before it moot.
TEST(FrameRequestQueue, MergesStepsAndJumpsSupersede) {
    // Each case pushes in order and compares the resulting pending list.
    const struct {
        std::vector<FrameRequest> pushes;
        const char* pending;
    } cases[] = {
        {{Request(Kind::Next), Request(Kind::Next), Request(Kind::Next)}, "nextx3"},
        {{Request(Kind::Next), Request(Kind::Previous), Request(Kind::Next)}, "next prev next"},
        {{Request(Kind::Next), Request(Kind::Next, true)}, "next nexts"},
        {{Request(Kind::PreviousKey), Request(Kind::PreviousKey)}, "prevkeyx2"},
        {{Request(Kind::Next), Request(Kind::Jump, true, 5), Request(Kind::Previous),
          Request(Kind::Jump, true, 9)},
         "jump@9s"},
        {{Request(Kind::Jump, true, 5), Request(Kind::Next, true), Request(Kind::Next, true)},
         "jump@5s nextx2s"},
        {{Request(Kind::Open), Request(Kind::Next), Request(Kind::Jump, true, 3)}, "open jump@3s"},
        // A drag: each key frame supersedes the last, the exact jump where it rests all.
        {{Request(Kind::KeyJump, true, 4), Request(Kind::KeyJump, true, 7)}, "keyjump@7s"},
        {{Request(Kind::KeyJump, true, 4), Request(Kind::Jump, true, 7)}, "jump@7s"},
        {{Request(Kind::Jump, true, 4), Request(Kind::KeyJump, true, 7)}, "keyjump@7s"},
    };
    for (const auto& c : cases) {
        // A fresh queue for every case, so nothing merged carries over.
        FrameRequestQueue queue;
        for (const FrameRequest& r : c.pushes)
            queue.Push(r);
        EXPECT_EQ(Describe(queue.Pending()), QLatin1String(c.pending)) << c.pending;
    }
}

TEST(FrameRequestQueue, SerialsAndGenerations) {
    FrameRequestQueue queue;
    const quint64 first = queue.Push(Request(Kind::Next));
    const quint64 merged = queue.Push(Request(Kind::Next));
    EXPECT_GT(merged, first);
    // The second Next merges into the first, and the merged request takes the newer serial.
    EXPECT_EQ(queue.Pending().front().serial, merged); // the merged request reports last

    FrameRequest taken;
    quint64 generation = 99;
    // The 99 only proves that WaitPop overwrites generation.
    ASSERT_TRUE(queue.WaitPop(taken, generation));
    EXPECT_EQ(taken.count, 2);
    EXPECT_EQ(generation, queue.Generation());

    // Work taken before a jump is moot once the jump arrives; steps are not.
    queue.Push(Request(Kind::Previous));
    EXPECT_EQ(queue.Generation(), generation);
    queue.Push(Request(Kind::Jump, true, 1));
    EXPECT_NE(queue.Generation(), generation);

    // After Close, WaitPop returns false even though the jump is still pending.
    queue.Close();
    EXPECT_FALSE(queue.WaitPop(taken, generation));
}
} // namespace

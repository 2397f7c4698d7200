/*
 * Checks the deadline queue's firing order, the single entry per timer and removal by serial on
 * small hand-made cases, then runs a long random sequence against a plain map that serves as the
 * reference. The timers are made-up addresses, which works only as long as the queue treats them
 * as opaque keys.
 */
#include "impl/deadline_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using green_timer_impl::DeadlineQueue;

namespace {

// The queue never dereferences its timers, so distinct addresses are all a test needs.
GreenTimer *fake(std::uintptr_t n)
{
    return reinterpret_cast<GreenTimer *>(n * 16);
}

} // namespace

TEST(DeadlineQueueTest, TakesDueEntriesInDeadlineOrderWithLaterInsertedFirstAmongEqual)
{
    DeadlineQueue queue;
    queue.insert(300, fake(1));
    queue.insert(100, fake(2));
    queue.insert(200, fake(3));
    queue.insert(100, fake(4));
    queue.insert(100, fake(5));

    EXPECT_EQ(queue.takeExpired(100), std::vector<GreenTimer *>{});
    // Timers 2, 4 and 5 share deadline 100, so the newest comes first: 5, 4, 2, and then 3 at 200.
    // Timer 1 at 300 stays queued.
    EXPECT_EQ(queue.takeExpired(201), (std::vector<GreenTimer *>{fake(5), fake(4), fake(2), fake(3)}));
    EXPECT_FALSE(queue.contains(fake(2)));
    EXPECT_TRUE(queue.contains(fake(1)));
    // A deadline equal to the clock reading is not yet due.
    EXPECT_TRUE(queue.takeExpired(300).empty());
    EXPECT_EQ(queue.takeExpired(301), std::vector<GreenTimer *>{fake(1)});
    EXPECT_TRUE(queue.isEmpty());
}

TEST(DeadlineQueueTest, ReinsertionMovesTheOneEntry)
{
    DeadlineQueue queue;
    queue.insert(100, fake(1));
    queue.insert(100, fake(2));
    queue.insert(500, fake(1));
    EXPECT_EQ(queue.size(), 2);
    EXPECT_EQ(queue.takeExpired(200), std::vector<GreenTimer *>{fake(2)});
    // Moved among equal deadlines, it goes in front.
    queue.insert(500, fake(3));
    // Timer 3 was queued later at 500 and stands before timer 1; queueing 1 again at the same
    // deadline must still move it to the front.
    queue.insert(500, fake(1));
    EXPECT_EQ(queue.takeExpired(501), (std::vector<GreenTimer *>{fake(1), fake(3)}));
}

TEST(DeadlineQueueTest, RemoveIsHarmlessForAbsentTimersAndRespectsSerials)
{
    DeadlineQueue queue;
    queue.remove(fake(1));
    queue.insert(100, fake(1), 7);
    queue.remove(fake(1), 6); // a stale request for an older entry
    EXPECT_TRUE(queue.contains(fake(1)));
    queue.remove(fake(1), 7);
    EXPECT_FALSE(queue.contains(fake(1)));
    queue.remove(fake(1));
    EXPECT_TRUE(queue.isEmpty());
}

TEST(DeadlineQueueTest, AgreesWithAReferenceModelUnderRandomOperations)
{
    DeadlineQueue queue;
    // Reference: (deadline, insertion stamp) per timer; order is ascending deadline, then newest first.
    std::map<GreenTimer *, std::pair<qint64, int>> model;
    // The fixed seed repeats the same sequence on each run, so the step number printed on failure
    // leads back to the same state.
    std::mt19937 random(12345);
    int stamp = 0;
    qint64 now = 0;
    for (int step = 0; step < 20000; ++step) {
        // With only 300 timers over 20000 steps, restarts of queued timers and removals of absent
        // ones both come up often.
        GreenTimer *timer = fake(1 + random() % 300);
        switch (random() % 4) {
        case 0:
        case 1: {
            // Offsets of 0 to 49 make equal deadlines frequent, and an offset of 0 gives a
            // deadline equal to the clock, which is not due until the clock moves on.
            const qint64 deadline = now + qint64(random() % 50);
            queue.insert(deadline, timer);
            model[timer] = {deadline, ++stamp};
            break;
        }
        case 2:
            queue.remove(timer);
            model.erase(timer);
            break;
        default: {
            now += qint64(random() % 10);
            std::vector<std::pair<std::pair<qint64, int>, GreenTimer *>> expected;
            for (auto it = model.begin(); it != model.end();) {
                if (it->second.first < now) {
                    // Negating the stamp turns an ascending sort into newest first: stamps 7 and 9
                    // at deadline 120 become (120, -7) and (120, -9), and the latter sorts ahead.
                    expected.push_back({{it->second.first, -it->second.second}, it->first});
                    it = model.erase(it);
                } else {
                    ++it;
                }
            }
            std::sort(expected.begin(), expected.end());
            std::vector<GreenTimer *> expectedTimers;
            for (const auto &e : expected)
                expectedTimers.push_back(e.second);
            ASSERT_EQ(queue.takeExpired(now), expectedTimers) << "step " << step;
        }
        }
        // Comparing sizes after each step exposes a lost or leftover entry at once, before its
        // deadline comes up.
        ASSERT_EQ(queue.size(), qsizetype(model.size()));
    }
}

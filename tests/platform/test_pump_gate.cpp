// When an idle poll may skip the window system's event pump: only right after
// a sleep that stayed quiet, with nothing since the last pump that could have
// hidden input, and never for longer than the gate's gap: the short one for a
// while after input, the long one once the window is left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/pump_gate.h"

namespace {

using Clock = PumpGate::Clock;

// One call on the gate; `at` in microseconds for Pump and Poll; for Poll
// whether it must pump, for Pump whether it took in events.
enum class Op { Pump, Disturb, SleepStarts, QuietSlice, Poll };
struct Step {
    Op op;
    int64_t at = 0;
    bool flag = false;
};
Step pump(int64_t at, bool tookEvents = false) { return {Op::Pump, at, tookEvents}; }
Step poll(int64_t at, bool mustPump) { return {Op::Poll, at, mustPump}; }
// These steps leave `at` at 0, because the gate calls behind them take no time. A disturbance is
// therefore dated only by the pump that follows it, such as the one at kIdleUs + 5 below.
const Step kDisturb{Op::Disturb}, kSleep{Op::SleepStarts}, kQuiet{Op::QuietSlice};

constexpr int64_t us(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }
// The limits come from the gate itself, so the boundary rows follow when a constant is changed.
constexpr int64_t kGapUs = us(PumpGate::kMaxPumpGap);
constexpr int64_t kIdleGapUs = us(PumpGate::kIdlePumpGap);
constexpr int64_t kIdleUs = us(PumpGate::kIdleAfter);

// A quiet slice does not cancel an earlier disturbance; only a pump does. A pump in turn does not
// end the sleep: after pump(2000) a quiet slice alone lets poll(3000) skip. Each skipped poll uses
// up its quiet, so the next one needs a new sleep.
TEST(PumpGate, SkipsOnlyAfterAQuietSleepWithNothingUnseenSinceThePump) {
    struct Row { const char* what; std::vector<Step> steps; };
    // The plain times rely on the short gap being longer than 2000 microseconds, since a poll at
    // 2000 after a pump at 0 is expected to skip. The gap runs from the last pump, not from the
    // last poll.
    const Row rows[] = {
        {"an idle loop skips, poll after poll",
         {pump(0), kSleep, kQuiet, poll(1000, false), kSleep, kQuiet, poll(2000, false)}},
        {"a second poll without a sleep pumps",
         {pump(0), kSleep, kQuiet, poll(1000, false), poll(1010, true)}},
        {"a poll with no sleep at all pumps", {pump(0), poll(500, true)}},
        {"nothing is quiet before the first pump", {kSleep, kQuiet, poll(1000, true)}},
        {"a sleep without a quiet slice", {pump(0), kSleep, poll(1000, true)}},
        {"a present between the sleep and the poll",
         {pump(0), kSleep, kQuiet, kDisturb, poll(1000, true)}},
        {"a present before the sleep still counts after a quiet slice",
         {pump(0), kDisturb, kSleep, kQuiet, poll(1000, true)}},
        {"input during the sleep",
         {pump(0), kSleep, kDisturb, poll(1000, true)}},
        {"input in one slice, a pump, then a quiet slice",
         {pump(0), kSleep, kDisturb, pump(2000), kQuiet, poll(3000, false)}},
        {"the quiet lasts until the next pump only",
         {pump(0), kSleep, kDisturb, kQuiet, poll(1000, true), pump(1000), kSleep, kQuiet,
          poll(2000, false)}},
        {"a pump is due once the gap has passed",
         {pump(0), kSleep, kQuiet, poll(kGapUs - 1, false), kSleep, kQuiet, poll(kGapUs, true)}},
        {"left alone, the window gets the long gap",
         {pump(0), pump(kIdleUs), kSleep, kQuiet, poll(kIdleUs + kGapUs, false), kSleep, kQuiet,
          poll(kIdleUs + kIdleGapUs - 1, false), kSleep, kQuiet, poll(kIdleUs + kIdleGapUs, true)}},
        {"pumps that find nothing are not input",
         {pump(0), pump(kIdleUs / 2), pump(kIdleUs - 1), kSleep, kQuiet, poll(kIdleUs + kGapUs, false)}},
        {"input after the idle time brings the short gap back",
         {pump(0), pump(kIdleUs), kDisturb, pump(kIdleUs + 5), kSleep, kQuiet, poll(kIdleUs + 5 + kGapUs, true)}},
        {"a pump that finds events is input",
         {pump(0), pump(kIdleUs), pump(kIdleUs + 5, true), kSleep, kQuiet, poll(kIdleUs + 5 + kGapUs, true)}},
    };
    for (const Row& r : rows) {
        PumpGate gate;
        for (size_t i = 0; i < r.steps.size(); ++i) {
            const Step& s = r.steps[i];
            // Times are built from the clock's epoch and no real clock is read, so one microsecond
            // either side of a limit gives the same answer on every run.
            const Clock::time_point t{std::chrono::microseconds(s.at)};
            switch (s.op) {
            case Op::Pump: gate.pumped(t, s.flag); break;
            case Op::Disturb: gate.disturbed(); break;
            case Op::SleepStarts: gate.sleepStarts(); break;
            case Op::QuietSlice: gate.quietSlice(); break;
            // A mismatch does not stop the row, so later failures in it may only follow from the
            // first one.
            case Op::Poll: EXPECT_EQ(gate.mustPump(t), s.flag) << r.what << ", step " << i; break;
            }
        }
    }
}

TEST(PumpGate, ABlockedWaitPumpsSoonAfterInputAndRarelyWhenLeftAlone) {
    constexpr int64_t kBlockedGapUs = us(PumpGate::kBlockedPumpGap);
    struct Row { const char* what; std::vector<int64_t> quietPumps; int64_t dueUs; };
    // The short gap applies only if the pump it leads to still falls before the idle time. A pump
    // at kIdleUs - kGapUs - 1 is followed at kIdleUs - 1; one microsecond later the sum is exactly
    // kIdleUs, and the blocked gap is used instead.
    const Row rows[] = {
        {"right after input", {}, kGapUs},
        {"still within the idle time", {kIdleUs - kGapUs - 1}, kIdleUs - 1},
        {"the short gap would reach past the idle time", {kIdleUs - kGapUs}, kIdleUs - kGapUs + kBlockedGapUs},
        {"left alone", {kIdleUs, 3 * kIdleUs}, 3 * kIdleUs + kBlockedGapUs},
    };
    for (const Row& r : rows) {
        PumpGate gate;
        gate.pumped(Clock::time_point{}, true);  // the last input, at 0
        // Pumps without events move the start of the gap but leave the last input at 0, which is
        // how the window grows idle here. The times must ascend.
        for (int64_t at : r.quietPumps) gate.pumped(Clock::time_point{std::chrono::microseconds(at)}, false);
        // pumpDue() gives a point in time, not a length, so each expected value includes the time
        // of the last pump.
        EXPECT_EQ(gate.pumpDue(), Clock::time_point{std::chrono::microseconds(r.dueUs)}) << r.what;
    }
}

}  // namespace

// When an idle poll may skip the window system's event pump: only right after
// a sleep that stayed quiet, with nothing since the last pump that could have
// hidden input, and never for longer than the gate's maximum gap.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/pump_gate.h"

namespace {

using Clock = PumpGate::Clock;

// One call on the gate; `at` in microseconds for Pump and Poll, and for Poll
// whether it must pump.
enum class Op { Pump, Disturb, SleepStarts, QuietSlice, Poll };
struct Step {
    Op op;
    int64_t at = 0;
    bool mustPump = false;
};
Step pump(int64_t at) { return {Op::Pump, at}; }
Step poll(int64_t at, bool mustPump) { return {Op::Poll, at, mustPump}; }
const Step kDisturb{Op::Disturb}, kSleep{Op::SleepStarts}, kQuiet{Op::QuietSlice};

constexpr int64_t kGapUs =
    std::chrono::duration_cast<std::chrono::microseconds>(PumpGate::kMaxPumpGap).count();

TEST(PumpGate, SkipsOnlyAfterAQuietSleepWithNothingUnseenSinceThePump) {
    struct Row { const char* what; std::vector<Step> steps; };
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
    };
    for (const Row& r : rows) {
        PumpGate gate;
        for (size_t i = 0; i < r.steps.size(); ++i) {
            const Step& s = r.steps[i];
            const Clock::time_point t{std::chrono::microseconds(s.at)};
            switch (s.op) {
            case Op::Pump: gate.pumped(t); break;
            case Op::Disturb: gate.disturbed(); break;
            case Op::SleepStarts: gate.sleepStarts(); break;
            case Op::QuietSlice: gate.quietSlice(); break;
            case Op::Poll: EXPECT_EQ(gate.mustPump(t), s.mustPump) << r.what << ", step " << i; break;
            }
        }
    }
}

}  // namespace

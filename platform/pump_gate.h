// Whether an input poll may skip the window system's event pump (internal to
// platform/). A backend whose events all come through one socket can wait on
// that socket while it sleeps; a sleep that waited its whole slice with
// nothing queued and nothing arriving proves that the poll after it would
// pump nothing, so an idle 1 ms loop costs one wake-up and no pump.
//
// Anything the gate has not seen counts as input: a poll that no quiet sleep
// came before (a poll without a sleep), a present (its round trips can read
// events into the client library's buffers, where the socket no longer shows
// them), a readable socket, a queued event. Each makes the next poll pump.
#pragma once
#include <chrono>

class PumpGate {
public:
    using Clock = std::chrono::steady_clock;

    // Even a quiet window is pumped this often: the pump also does work that
    // never shows on the socket (input-method messages over D-Bus, the
    // screensaver reset, deadlines for focus and mode changes), and events a
    // pump's own round trips left in the client library's buffers wait no
    // longer than this. Such messages and leftovers follow input, so the
    // short gap holds for a while after the last input and the long one once
    // the window has been left alone: each pump of an idle window costs as
    // much as several idle polls.
    static constexpr Clock::duration kMaxPumpGap = std::chrono::milliseconds(10);
    static constexpr Clock::duration kIdlePumpGap = std::chrono::milliseconds(100);
    static constexpr Clock::duration kIdleAfter = std::chrono::seconds(1);

    void pumped(Clock::time_point now, bool tookEvents) {
        // A pump has taken in everything that had arrived; tookEvents: it found
        // some. A pump that something disturbed, or that found events, is input.
        if (!quiet_ || tookEvents) lastInput_ = now;
        quiet_ = true;
        lastPump_ = now;
    }

    void disturbed() {
        // Input may have arrived or been read unseen: pump at the next poll.
        quiet_ = false;
        sleptQuiet_ = false;
    }

    void sleepStarts() { sleptQuiet_ = false; }
    // A sleep starts; only a quiet slice of it lets the next poll skip.

    void quietSlice() { sleptQuiet_ = quiet_; }
    // A slice waited its whole length with nothing queued and nothing arriving.

    bool mustPump(Clock::time_point now) {
        // Whether the poll at `now` must pump. Each poll uses up the quiet sleep
        // before it, so a second poll without a sleep between pumps again.
        const Clock::duration gap = now - lastInput_ < kIdleAfter ? kMaxPumpGap : kIdlePumpGap;
        const bool skip = sleptQuiet_ && quiet_ && now - lastPump_ < gap;
        sleptQuiet_ = false;
        return !skip;
    }

    // A wait that blocks until input arrives checks for events left in the
    // client library's buffers before it blocks, so once the window has been
    // left alone it pumps only for the window system's slow upkeep (the
    // screensaver reset every half minute).
    static constexpr Clock::duration kBlockedPumpGap = std::chrono::seconds(1);

    Clock::time_point pumpDue() const {
        // When a blocked wait must wake to pump even if nothing arrives: the
        // short gap for a while after input (input-method replies come then), the
        // blocked gap once the window has been left alone.
        const Clock::time_point soon = lastPump_ + kMaxPumpGap;
        return soon - lastInput_ < kIdleAfter ? soon : lastPump_ + kBlockedPumpGap;
    }

private:
    bool quiet_ = false;       // nothing can have arrived unseen since the last pump
    bool sleptQuiet_ = false;  // a quiet slice came since the last poll
    Clock::time_point lastPump_{};
    Clock::time_point lastInput_{};  // the last pump that took in input
};

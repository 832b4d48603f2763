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
    // longer than this.
    static constexpr Clock::duration kMaxPumpGap = std::chrono::milliseconds(10);

    // A pump has taken in everything that had arrived.
    void pumped(Clock::time_point now) {
        quiet_ = true;
        lastPump_ = now;
    }
    // Input may have arrived or been read unseen: pump at the next poll.
    void disturbed() {
        quiet_ = false;
        sleptQuiet_ = false;
    }
    // A sleep starts; only a quiet slice of it lets the next poll skip.
    void sleepStarts() { sleptQuiet_ = false; }
    // A slice waited its whole length with nothing queued and nothing arriving.
    void quietSlice() { sleptQuiet_ = quiet_; }

    // Whether the poll at `now` must pump. Each poll uses up the quiet sleep
    // before it, so a second poll without a sleep between pumps again.
    bool mustPump(Clock::time_point now) {
        const bool skip = sleptQuiet_ && quiet_ && now - lastPump_ < kMaxPumpGap;
        sleptQuiet_ = false;
        return !skip;
    }

private:
    bool quiet_ = false;       // nothing can have arrived unseen since the last pump
    bool sleptQuiet_ = false;  // a quiet slice came since the last poll
    Clock::time_point lastPump_{};
};

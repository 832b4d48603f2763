// Pointer changes that a backend queues until the program polls (internal to
// platform/). Handing out at most one change per button per poll is what
// lets a press and release that both came between two polls be seen as
// pressed, then released. Wheel notches queue the same way, so none is lost
// and each is seen where the pointer was when it turned.
#pragma once
#include <cstdint>
#include <deque>

class PointerQueue {
public:
    void move(int32_t x, int32_t y) { queue_.push_back({Kind::Move, x, y, 0, false}); }
    void buttons(int32_t mask, bool down) { queue_.push_back({Kind::Buttons, 0, 0, mask, down}); }
    void wheel(int32_t across, int32_t down, bool shift) {
        // Notches to the right (across) and towards the end (down). With Shift
        // held a vertical turn scrolls across, as desktop programs do.
        if (shift && across == 0) {
            across = down;
            down = 0;
        }
        if (across != 0 || down != 0) queue_.push_back({Kind::Wheel, across, down, 0, false});
    }
    bool empty() const { return queue_.empty(); }
    void clear() {
        queue_.clear();
        x = y = -1;
        buttons_ = 0;
        stale_ = 0;
        wheelAcross_ = wheelDown_ = 0;
    }

    void poll(int32_t width, int32_t height) {
        // Applies the queued changes up to the first one that would change a
        // button a second time; a wheel turn, and a move out of the window with a
        // button down, end the poll after them, so the program sees them where
        // they happened. A position outside 0..width-1 x 0..height-1 (or
        // negative, when width or height is 0 or less) reads -1, -1.
        int32_t changed = 0;
        while (!queue_.empty()) {
            const Change& c = queue_.front();
            bool last = false;
            if (c.kind == Kind::Move) {
                const bool bounded = width > 0 && height > 0;
                const bool inside = c.x >= 0 && c.y >= 0 && (!bounded || (c.x < width && c.y < height));
                last = !inside && x >= 0 && buttons_ != 0;
                // A button that changed in this poll is seen inside first.
                if (last && changed != 0) break;
                x = inside ? c.x : -1;
                y = inside ? c.y : -1;
            } else if (c.kind == Kind::Buttons) {
                const int32_t next = c.down ? (buttons_ | c.mask) : (buttons_ & ~c.mask);
                const int32_t diff = next ^ buttons_;
                if (diff & changed) break;
                buttons_ = next;
                changed |= diff;
            } else {
                wheelAcross_ += c.x;
                wheelDown_ += c.y;
                last = true;
            }
            queue_.pop_front();
            // A button held while the pointer is outside was not pressed in
            // the window: it reads as up until it is released.
            if (x < 0) stale_ |= buttons_;
            stale_ &= buttons_;
            if (last) break;
        }
    }

    void holdBack() { stale_ |= buttons_; }
    // The buttons down now read as up until they are released, as one held
    // back into the window does: a modal pass starting under a held button
    // does not take it for a press of its own.

    void takeWheel(int32_t& across, int32_t& down) {
        // Takes the notches the polls so far have reached (0, 0 when none).
        across = wheelAcross_;
        down = wheelDown_;
        wheelAcross_ = wheelDown_ = 0;
    }

    // What the program has been shown.
    int32_t x = -1, y = -1;
    int32_t pressedButtons() const { return buttons_ & ~stale_; }

private:
    enum class Kind { Move, Buttons, Wheel };
    struct Change {
        Kind kind;
        int32_t x, y;  // Move: the position; Wheel: across, down
        int32_t mask;
        bool down;
    };
    std::deque<Change> queue_;
    int32_t buttons_ = 0;
    int32_t stale_ = 0;  // down since before the pointer came back into the window
    int32_t wheelAcross_ = 0, wheelDown_ = 0;
};

// Pointer changes that a backend queues until the program polls (internal to
// platform/). Handing out at most one change per button per poll is what
// lets a press and release that both came between two polls be seen as
// pressed, then released.
#pragma once
#include <cstdint>
#include <deque>

class PointerQueue {
public:
    void move(int32_t x, int32_t y) { queue_.push_back({true, x, y, 0, false}); }
    void buttons(int32_t mask, bool down) { queue_.push_back({false, 0, 0, mask, down}); }
    bool empty() const { return queue_.empty(); }
    void clear() {
        queue_.clear();
        x = y = -1;
        buttons_ = 0;
    }

    // Applies the queued changes up to the first one that would change a
    // button a second time. A position outside 0..width-1 x 0..height-1
    // (or negative, when width or height is 0 or less) reads -1, -1.
    void poll(int32_t width, int32_t height) {
        int32_t changed = 0;
        while (!queue_.empty()) {
            const Change& c = queue_.front();
            if (c.isMove) {
                const bool bounded = width > 0 && height > 0;
                const bool inside = c.x >= 0 && c.y >= 0 && (!bounded || (c.x < width && c.y < height));
                x = inside ? c.x : -1;
                y = inside ? c.y : -1;
            } else {
                const int32_t next = c.down ? (buttons_ | c.mask) : (buttons_ & ~c.mask);
                const int32_t diff = next ^ buttons_;
                if (diff & changed) break;
                buttons_ = next;
                changed |= diff;
            }
            queue_.pop_front();
        }
    }

    // What the program has been shown.
    int32_t x = -1, y = -1;
    int32_t pressedButtons() const { return buttons_; }

private:
    struct Change {
        bool isMove;
        int32_t x, y;
        int32_t mask;
        bool down;
    };
    std::deque<Change> queue_;
    int32_t buttons_ = 0;
};

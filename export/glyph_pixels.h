// Glyph pixel buffers carved from large blocks. A large set renders tens of
// thousands of small bitmaps on many threads; allocated one by one, they
// make the threads queue for malloc's few shared arenas, and freeing them
// costs a call each. Each render worker takes its glyphs' bytes from a
// PixelArena of its own and the arena's blocks are freed together, when
// the last buffer that uses them is gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

class PixelArena {
public:
    PixelArena() = default;
    PixelArena(const PixelArena&) = delete;
    PixelArena& operator=(const PixelArena&) = delete;

    void* take(size_t bytes);
    // bytes of memory, 16-byte aligned, valid while the arena lives; never
    // given back one by one. Throws std::bad_alloc when memory runs out.
    // Safe to call from any thread (a worker's own calls never wait).

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    uint8_t* current_ = nullptr;  // the shared block being carved
    size_t used_ = 0;             // bytes of it taken
};

// An allocator that takes memory from an arena, or from the heap when it
// has none. Memory from an arena is not handed back until the arena goes;
// the arena lives as long as any allocator (and so any buffer) that holds
// it. A copied container gets heap memory of its own.
template <typename T>
struct ArenaAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    std::shared_ptr<PixelArena> arena;

    ArenaAllocator() = default;
    explicit ArenaAllocator(std::shared_ptr<PixelArena> a) : arena(std::move(a)) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(size_t n) {
        if (arena == nullptr) return std::allocator<T>().allocate(n);
        return static_cast<T*>(arena->take(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (arena == nullptr) std::allocator<T>().deallocate(p, n);
    }
    ArenaAllocator select_on_container_copy_construction() const { return ArenaAllocator(); }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const {
        return arena == other.arena;
    }
    template <typename U>
    bool operator!=(const ArenaAllocator<U>& other) const {
        return arena != other.arena;
    }
};

// A glyph's bytes: a vector that a render worker fills from its arena and
// that anyone else may fill from the heap.
using GlyphPixels = std::vector<uint8_t, ArenaAllocator<uint8_t>>;

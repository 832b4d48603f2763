// PNG writing.
//   Plan      the colour type that keeps every pixel, and each pixel's bytes
//   Rows      a picture row in the plan's bytes
//   Filters   none, Sub, Up, Paeth; the one with the smallest sum
//   Strips    rows filtered and deflated on their own, joined into one
//             zlib stream in one IDAT chunk
#include "export/png_writer.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "export/worker_pool.h"

namespace {

// An allocator whose growth leaves bytes unset, for the coders' output
// buffers: they are sized for the worst case and only what a coder wrote
// is read back, so zeroing them first only faults in pages.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using OutputBytes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

// Each thread is given at least this many bytes of work: waking a thread
// costs about as much as compressing that many.
constexpr size_t kBytesPerThread = size_t{512} << 10;

size_t threadCount(int32_t workers, size_t units, size_t bytes) {
    return workerCount(workers, std::min(units, std::max<size_t>(1, bytes / kBytesPerThread)));
}

// PNG chunks: length, type, data, CRC of type and data (all big-endian).
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t at = out.size();
    out.append(type, 4);
    out += data;
    put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(out.size() - at))));
}

// ---- Plan -----------------------------------------------------------------

// How the picture is stored: the colour type, bytes per pixel, and for a
// picture of indices what each index becomes.
struct Plan {
    int type = 6;  // PNG colour type
    int bytesPerPixel = 4;
    std::string palette, transparency;  // PLTE and tRNS data for type 3
    uint8_t bytes[256][4] = {};  // index source: each index's bytes in the file
    bool identity = false;       // index source: the file's bytes are the indices
    bool alphaRamp = false;      // index source, type 6: one colour, alpha = index
    std::unordered_map<uint32_t, uint8_t> index;  // RGBA source, type 3: colour -> palette index
};

uint32_t pack(const uint8_t* c) { return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24; }

// Pages of fewer pixels than this are written both as grey and alpha and as
// a palette, and the smaller kept: the palette's 1 KB of chunks can cost
// more than it saves.
constexpr int64_t kTryBothPixels = 65536;

// The plan for an index source, the type given (0, 3, 4 or 6) or chosen
// (-1): every index is assumed used, so the page's own bytes need no pass.
Plan indexPlan(const PngSource& s, int type) {
    Plan p;
    bool grey = true, opaque = true;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = s.colours[i];
        grey = grey && c[0] == c[1] && c[1] == c[2];
        opaque = opaque && c[3] == 255;
    }
    // Grey and alpha only where a palette's table could cost more than it
    // saves; encodePngFile then tries both.
    const bool small = int64_t{s.width} * s.height < kTryBothPixels;
    if (type < 0) type = opaque && grey ? 0 : (opaque || !grey || !small) ? 3 : 4;
    p.type = type;
    p.bytesPerPixel = type == 4 ? 2 : type == 6 ? 4 : 1;
    p.identity = type == 3;
    p.alphaRamp = true;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = s.colours[i];
        p.alphaRamp = p.alphaRamp && c[3] == i && std::memcmp(c, s.colours[0], 3) == 0;
        switch (type) {
            case 0: p.bytes[i][0] = c[0]; break;
            case 4: p.bytes[i][0] = c[0]; p.bytes[i][1] = c[3]; break;
            case 6: std::memcpy(p.bytes[i], c, 4); break;
            default: break;
        }
        if (type == 3) {
            p.palette.append(reinterpret_cast<const char*>(c), 3);
            p.transparency += static_cast<char>(c[3]);
        }
    }
    // tRNS may stop at the last entry that is not opaque; none at all for
    // an opaque palette.
    while (!p.transparency.empty() && static_cast<uint8_t>(p.transparency.back()) == 255) p.transparency.pop_back();
    return p;
}

// The plan for RGBA bytes: one pass over them decides.
Plan rgbaPlan(const PngSource& s) {
    Plan p;
    bool grey = true, opaque = true, few = true;
    std::vector<uint32_t> order;  // colours in order of first appearance
    const size_t n = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t* c = s.bytes + k * 4;
        grey = grey && c[0] == c[1] && c[1] == c[2];
        opaque = opaque && c[3] == 255;
        if (few) {
            const uint32_t v = pack(c);
            if (k > 0 && std::memcmp(c, c - 4, 4) == 0) continue;  // runs of one colour are the rule
            if (p.index.find(v) == p.index.end()) {
                if (order.size() == 256) {
                    few = false;
                    p.index.clear();
                } else {
                    p.index.emplace(v, static_cast<uint8_t>(order.size()));
                    order.push_back(v);
                }
            }
        }
    }
    // Grey types cost a byte or two a pixel and no table; a palette costs
    // one and its table.
    if (grey && opaque) p.type = 0;
    else if (grey && !(few && n >= static_cast<size_t>(kTryBothPixels))) p.type = 4;
    else if (few) p.type = 3;
    else p.type = opaque ? 2 : 6;
    p.bytesPerPixel = p.type == 0 || p.type == 3 ? 1 : p.type == 4 ? 2 : p.type == 2 ? 3 : 4;
    if (p.type == 3) {
        for (uint32_t v : order) {
            for (int k = 0; k < 3; ++k) p.palette += static_cast<char>((v >> (8 * k)) & 0xFF);
            p.transparency += static_cast<char>(v >> 24);
        }
        while (!p.transparency.empty() && static_cast<uint8_t>(p.transparency.back()) == 255) p.transparency.pop_back();
    } else {
        p.index.clear();
    }
    return p;
}

// ---- Rows -----------------------------------------------------------------

size_t rowBytes(const PngSource& s, const Plan& p) { return static_cast<size_t>(s.width) * static_cast<size_t>(p.bytesPerPixel); }

// Row y of the picture in the plan's bytes into out.
void planRow(const PngSource& s, const Plan& p, int32_t y, uint8_t* out) {
    const size_t w = static_cast<size_t>(s.width);
    if (s.colours == nullptr) {
        const uint8_t* row = s.bytes + static_cast<size_t>(y) * w * 4;
        switch (p.type) {
            case 6: std::memcpy(out, row, w * 4); return;
            case 2:
                for (size_t x = 0; x < w; ++x) std::memcpy(out + x * 3, row + x * 4, 3);
                return;
            case 4:
                for (size_t x = 0; x < w; ++x) {
                    out[x * 2] = row[x * 4];
                    out[x * 2 + 1] = row[x * 4 + 3];
                }
                return;
            case 0:
                for (size_t x = 0; x < w; ++x) out[x] = row[x * 4];
                return;
            default: {
                uint32_t last = pack(row);
                uint8_t index = p.index.at(last);
                for (size_t x = 0; x < w; ++x) {
                    const uint32_t v = pack(row + x * 4);
                    if (v != last) {
                        last = v;
                        index = p.index.at(v);
                    }
                    out[x] = index;
                }
                return;
            }
        }
    }
    const uint8_t* row = s.bytes + static_cast<size_t>(y) * w;
    if (p.identity) {
        std::memcpy(out, row, w);
        return;
    }
    if (p.type == 6 && p.alphaRamp) {
        uint32_t colour = pack(s.colours[0]) & 0x00FFFFFFu;  // R, G, B in memory order, alpha on top
        size_t x = 0;
#if defined(__SSE2__)
        // Sixteen pixels at a time: each index byte moved to the top of its
        // own 32-bit pixel, the colour below it.
        const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(static_cast<int>(colour));
        for (; x + 16 <= w; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i low = _mm_unpacklo_epi8(zero, a), high = _mm_unpackhi_epi8(zero, a);
            __m128i* to = reinterpret_cast<__m128i*>(out + x * 4);
            _mm_storeu_si128(to, _mm_or_si128(_mm_unpacklo_epi16(zero, low), rgb));
            _mm_storeu_si128(to + 1, _mm_or_si128(_mm_unpackhi_epi16(zero, low), rgb));
            _mm_storeu_si128(to + 2, _mm_or_si128(_mm_unpacklo_epi16(zero, high), rgb));
            _mm_storeu_si128(to + 3, _mm_or_si128(_mm_unpackhi_epi16(zero, high), rgb));
        }
#endif
        for (; x < w; ++x) {
            const uint32_t pixel = colour | uint32_t{row[x]} << 24;
            std::memcpy(out + x * 4, &pixel, 4);
        }
        return;
    }
    const size_t bpp = static_cast<size_t>(p.bytesPerPixel);
    if (bpp == 1) {
        for (size_t x = 0; x < w; ++x) out[x] = p.bytes[row[x]][0];
    } else if (bpp == 2) {
        for (size_t x = 0; x < w; ++x) std::memcpy(out + x * 2, p.bytes[row[x]], 2);
    } else {
        for (size_t x = 0; x < w; ++x) std::memcpy(out + x * 4, p.bytes[row[x]], 4);
    }
}

// ---- Filters --------------------------------------------------------------

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int{a} + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Paeth filtered bytes from `from` to n: the neighbours are all unfiltered
// bytes, so every byte is independent of the others.
void paethRow(const uint8_t* row, const uint8_t* prior, size_t from, size_t n, size_t bpp, uint8_t* out) {
    size_t i = from;
#if defined(__SSE2__)
    // Eight bytes at a time in 16 bits: pa = |b - c|, pb = |a - c|,
    // pc = |a + b - 2c|; a where pa is smallest, else b where pb <= pc.
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); };
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i - bpp)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prior + i)), zero);
        const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prior + i - bpp)), zero);
        const __m128i d1 = _mm_sub_epi16(b, c), d2 = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(d1), pb = abs16(d2), pc = abs16(_mm_add_epi16(d1, d2));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i notB = _mm_cmpgt_epi16(pb, pc);
        const __m128i bc = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
        const __m128i pred = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bc));
        const __m128i diff = _mm_and_si128(_mm_sub_epi16(x, pred), _mm_set1_epi16(0xFF));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(diff, zero));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
}

// The row filtered by filter f (0 none, 1 Sub, 2 Up, 4 Paeth) into out;
// prior is the row above (zeros for the first).
void filterRow(int f, const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out) {
    switch (f) {
        case 0: std::memcpy(out, row, n); return;
        case 1:
            for (size_t i = 0; i < bpp && i < n; ++i) out[i] = row[i];
            for (size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
            return;
        default:
            for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prior[i]);
            paethRow(row, prior, std::min(bpp, n), n, bpp, out);
            return;
    }
}

// The usual measure of how well a filtered row compresses: the sum of its
// bytes taken as signed values, by size.
uint64_t rowCost(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // |v| of a signed byte is min(v, -v) of the unsigned one.
    __m128i total = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
        total = _mm_add_epi64(total, _mm_sad_epu8(magnitude, _mm_setzero_si128()));
    }
    sum = static_cast<uint64_t>(_mm_cvtsi128_si64(total)) + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
#endif
    for (; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(bytes[i]))));
    return sum;
}

constexpr int kFilters[] = {0, 1, 2, 4};

// Bytes equal to the byte before them.
size_t repeats(const std::vector<uint8_t>& bytes) {
    size_t n = 0, i = 1;
#if defined(__SSE2__)
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i - 1));
        n += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))));
    }
#endif
    for (; i < bytes.size(); ++i) n += bytes[i] == bytes[i - 1];
    return n;
}

// Bytes per independently compressed strip, about: each strip costs a
// compressor set-up and some compression at its start, so strips are large,
// and a small page is one strip.
constexpr size_t kStripBytes = size_t{256} << 10;

// Rows per strip: set by the picture's width and type alone, so the file
// does not depend on the number of threads.
int32_t stripRows(const PngSource& s, const Plan& p) {
    return static_cast<int32_t>(std::clamp<size_t>(kStripBytes / rowBytes(s, p), 1, static_cast<size_t>(s.height)));
}

// ---- Strips ---------------------------------------------------------------

// One strip of rows, filtered, as raw deflate data that ends on a byte
// boundary (the last strip ends the stream), with the Adler-32 of the
// filtered bytes.
struct Strip {
    std::string deflated;
    uLong adler = 1;
    size_t length = 0;
    uLong crc = 0;  // CRC-32 of deflated, for the IDAT chunk's own
    bool ok = false;
};

// A strip's buffers, kept by one thread across its strips and exports.
class StripCoder {
public:
    // Fast: the filter that scores best on every eighth row, for the whole
    // strip, deflated by ISA-L's fastest level. Small: that too, and where
    // nine bytes in ten of the unfiltered rows repeat the one before (large
    // glyphs; not an empty strip) also the unfiltered rows by zlib's
    // run-length strategy, and the smaller kept: about a seventh smaller on
    // large glyphs at under four times a fast strip, and never larger than
    // fast. Run lengths lose on small glyphs, and zlib's and ISA-L's higher
    // levels, zlib's default strategy and per-row filters cost more for
    // less on these pages.
    void compress(const PngSource& s, const Plan& p, PngEffort effort, int32_t first, bool last, Strip& strip) {
        const size_t n = rowBytes(s, p);
        const int32_t rows = std::min(stripRows(s, p), s.height - first);
        zeros_.assign(n, 0);
        scratch_[0].resize(n);
        scratch_[1].resize(n);
        size_t runsLength = 0;
        bool runs = false;
        if (effort == PngEffort::Small) {
            filterStrip(s, p, 0, first, rows, n);
            const size_t repeated = repeats(raw_);
            if (repeated >= raw_.size() / 10 * 9 && repeated + 1 < raw_.size()) {
                runs_.resize(raw_.size() + raw_.size() / 8 + 1024);
                runs = deflateRuns(last, runsLength);
                raw_.swap(runsRaw_);
            }
        }
        filterStrip(s, p, sampledFilter(s, p, first, rows, n), first, rows, n);
        out_.resize(raw_.size() + raw_.size() / 8 + 1024);  // past stored blocks' worst case
        strip.ok = deflateFast(last);
        if (runs && (!strip.ok || runsLength < outLength_)) {
            raw_.swap(runsRaw_);
            out_.swap(runs_);
            outLength_ = runsLength;
            strip.ok = true;
        }
        strip.length = raw_.size();
        strip.adler = isal_adler32(1, raw_.data(), raw_.size());
        strip.deflated.assign(reinterpret_cast<const char*>(out_.data()), outLength_);
        strip.crc = crc32(0, out_.data(), static_cast<uInt>(outLength_));
    }

private:
    // Row y in the plan's bytes: the picture's own row where the plan keeps
    // its bytes, else made in scratch buffer k.
    const uint8_t* rowAt(const PngSource& s, const Plan& p, int32_t y, int k) {
        if (y < 0) return zeros_.data();
        if (p.identity) return s.bytes + static_cast<size_t>(y) * static_cast<size_t>(s.width);
        planRow(s, p, y, scratch_[k].data());
        return scratch_[k].data();
    }

    int sampledFilter(const PngSource& s, const Plan& p, int32_t first, int32_t rows, size_t n) {
        const size_t bpp = static_cast<size_t>(p.bytesPerPixel);
        uint64_t cost[4] = {0, 0, 0, 0};
        trial_.resize(n);
        for (int32_t r = 0; r < rows; r += 8) {
            const uint8_t* above = rowAt(s, p, first + r - 1, 0);
            const uint8_t* row = rowAt(s, p, first + r, 1);
            for (int k = 0; k < 4; ++k) {
                filterRow(kFilters[k], row, above, n, bpp, trial_.data());
                cost[k] += rowCost(trial_.data(), n);
            }
        }
        int best = 0;
        for (int k = 1; k < 4; ++k) best = cost[k] < cost[best] ? k : best;
        return kFilters[best];
    }

    void filterStrip(const PngSource& s, const Plan& p, int f, int32_t first, int32_t rows, size_t n) {
        raw_.resize(static_cast<size_t>(rows) * (n + 1));
        const uint8_t* above = rowAt(s, p, first - 1, 0);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* row = rowAt(s, p, first + r, (r + 1) % 2);  // never the buffer above is in
            uint8_t* out = raw_.data() + static_cast<size_t>(r) * (n + 1);
            out[0] = static_cast<uint8_t>(f);
            filterRow(f, row, above, n, static_cast<size_t>(p.bytesPerPixel), out + 1);
            above = row;
        }
    }

    // ISA-L's fastest level: several times quicker than zlib on glyph
    // pages, and files within a tenth of zlib's size.
    bool deflateFast(bool last) {
        // Left unset as the output is: the coder clears what it reads of
        // its work space (the buffer is reused dirty from strip to strip
        // already).
        if (level_ == nullptr) level_.reset(new uint8_t[kLevelBytes]);
        // Zeroed first: the set-up leaves parts of the state as they were,
        // and stale ones make the output depend on what ran before.
        isal_zstream z{};
        isal_deflate_stateless_init(&z);
        z.level = 1;
        z.level_buf = level_.get();
        z.level_buf_size = static_cast<uint32_t>(kLevelBytes);
        z.gzip_flag = IGZIP_DEFLATE;
        z.flush = last ? NO_FLUSH : FULL_FLUSH;
        z.end_of_stream = last ? 1 : 0;
        z.next_in = raw_.data();
        z.avail_in = static_cast<uint32_t>(raw_.size());
        z.next_out = out_.data();
        z.avail_out = static_cast<uint32_t>(out_.size());
        const bool ok = isal_deflate_stateless(&z) == COMP_OK && z.avail_in == 0;
        outLength_ = z.total_out;
        return ok;
    }

    // zlib's run-length strategy into runs_, raw deflate; a full flush ends
    // a strip on a byte boundary with no reference to the strip before.
    bool deflateRuns(bool last, size_t& length) {
        z_stream z{};
        if (deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK) return false;
        z.next_in = raw_.data();
        z.avail_in = static_cast<uInt>(raw_.size());
        z.next_out = runs_.data();
        z.avail_out = static_cast<uInt>(runs_.size());
        const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        const bool ok = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0;
        length = z.total_out;
        deflateEnd(&z);
        return ok;
    }

    static constexpr size_t kLevelBytes = ISAL_DEF_LVL1_DEFAULT;
    std::vector<uint8_t> raw_, runsRaw_, trial_, zeros_, scratch_[2];
    OutputBytes out_, runs_;
    std::unique_ptr<uint8_t[]> level_;
    size_t outLength_ = 0;
};

// The picture as a PNG of the plan: signature, IHDR, PLTE and tRNS for a
// palette, one IDAT, IEND.
bool encodeWithPlan(const PngSource& s, const Plan& p, int32_t workers, PngEffort effort, PngFile& png,
                    std::string& error) {
    const int32_t rowsPerStrip = stripRows(s, p);
    const size_t strips = static_cast<size_t>((s.height + rowsPerStrip - 1) / rowsPerStrip);
    std::vector<Strip> parts(strips);
    std::atomic<size_t> next{0};
    const size_t work = rowBytes(s, p) * static_cast<size_t>(s.height) * (effort == PngEffort::Small ? 3 : 1);
    runOnWorkers(threadCount(workers, strips, work), [&](size_t) {
        // Each thread keeps its compressor: setting one up costs more than
        // compressing a small strip.
        thread_local StripCoder coder;
        for (size_t k; (k = next.fetch_add(1)) < strips;) {
            coder.compress(s, p, effort, static_cast<int32_t>(k) * rowsPerStrip, k + 1 == strips, parts[k]);
        }
    });

    // One IDAT chunk: zlib header, the strips, the Adler-32 of all filtered
    // bytes; its CRC is combined from the strips' own, so nothing but the
    // copying is done on one thread.
    const std::string zlibHeader = "\x78\x01";  // deflate, 32 KB window, no dictionary
    size_t idatLength = zlibHeader.size() + 4;
    uLong adler = 1;
    for (const Strip& part : parts) {
        if (!part.ok) {
            error = "the PNG compressor failed";
            return false;
        }
        idatLength += part.deflated.size();
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
    }
    if (idatLength > 0x7FFFFFFFu) {
        error = "the page is too large for one PNG chunk";
        return false;
    }
    std::string adlerBytes;
    put32(adlerBytes, static_cast<uint32_t>(adler));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zlibHeader.data()), static_cast<uInt>(zlibHeader.size()));
    for (const Strip& part : parts) crc = crc32_combine(crc, part.crc, static_cast<z_off_t>(part.deflated.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(adlerBytes.data()), 4);

    std::string header;
    put32(header, static_cast<uint32_t>(s.width));
    put32(header, static_cast<uint32_t>(s.height));
    header += static_cast<char>(8);  // bits per channel
    header += static_cast<char>(p.type);
    header += std::string("\x00\x00\x00", 3);  // deflate, adaptive filters, no interlace
    // The strips stay as they are: the file is written from the pieces.
    std::string head = "\x89PNG\r\n\x1a\n";
    chunk(head, "IHDR", header);
    if (p.type == 3) {
        chunk(head, "PLTE", p.palette);
        if (!p.transparency.empty()) chunk(head, "tRNS", p.transparency);
    }
    put32(head, static_cast<uint32_t>(idatLength));
    head += "IDAT" + zlibHeader;
    std::string tail = adlerBytes;
    put32(tail, static_cast<uint32_t>(crc));
    chunk(tail, "IEND", std::string());
    png.pieces.clear();
    png.pieces.reserve(parts.size() + 2);
    png.pieces.push_back(std::move(head));
    for (Strip& part : parts) png.pieces.push_back(std::move(part.deflated));
    png.pieces.push_back(std::move(tail));
    return true;
}

}  // namespace

size_t PngFile::size() const {
    size_t n = 0;
    for (const std::string& p : pieces) n += p.size();
    return n;
}

std::string PngFile::joined() const {
    std::string all;
    all.reserve(size());
    for (const std::string& p : pieces) all += p;
    return all;
}

bool encodePngFile(const PngSource& source, int32_t workers, PngEffort effort, PngFile& png, std::string& error) {
    png.pieces.clear();
    if (source.width < 1 || source.height < 1 || source.bytes == nullptr) {
        error = "no page to encode";
        return false;
    }
    if (source.colours == nullptr) return encodeWithPlan(source, rgbaPlan(source), workers, effort, png, error);
    const Plan plan = indexPlan(source, -1);
    if (plan.type != 4) return encodeWithPlan(source, plan, workers, effort, png, error);
    // A small grey page with transparency: whichever of grey and alpha and
    // a palette comes out smaller.
    PngFile palette;
    if (!encodeWithPlan(source, plan, workers, effort, png, error) ||
        !encodeWithPlan(source, indexPlan(source, 3), workers, effort, palette, error))
        return false;
    if (palette.size() < png.size()) png = std::move(palette);
    return true;
}

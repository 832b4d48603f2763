// Images and drawing: creation, clipping at every edge, boxes with corners in
// any order, rectangle copies and the put modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/image.h"
#include "tests/platform/image_holder.h"

namespace {
// The four bytes all differ, and the colour differs from the backgrounds used here, so a swapped
// or lost channel cannot pass as ink.
constexpr uint32_t kInk = 0xFF123456u;

// The image as rows of '#' (ink) and '.' (anything else), top row first.
std::string picture(const Image* image) {
    // Each row ends in a newline, the last one too, so a 4 x 3 image gives 15 characters and every
    // expected string has to end in "\n".
    std::string out;
    for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) out += getPixel(image, x, y) == kInk ? '#' : '.';
        out += '\n';
    }
    return out;
}
}  // namespace

TEST(Image, CreationFillsAndReports) {
    ImageHolder masked(createImage(3, 2));
    ImageHolder filled(createImage(2, 5, 0x01020304u));
    ASSERT_NE(masked.get(), nullptr);
    ASSERT_NE(filled.get(), nullptr);
    // Without a colour, createImage fills with 0xFFFF00FF, whose lower three bytes are the mask
    // colour that putImage skips. Pixel (2, 1) is the last of the 3 x 2 image, so the fill has to
    // reach the end.
    EXPECT_EQ(getPixel(masked.get(), 2, 1), 0xFFFF00FFu);
    EXPECT_EQ(getPixel(filled.get(), 1, 4), 0x01020304u);
    // Bytes in memory run blue, green, red, alpha.
    EXPECT_EQ(filled.get()->pixels[0], 0x04);
    EXPECT_EQ(filled.get()->pixels[3], 0x01);

    int32_t w, h, bpp, pitch;
    uint8_t* pixels;
    int64_t size;
    imageInfo(filled.get(), w, h, bpp, pitch, pixels, size);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(bpp, 4);
    // Two pixels of four bytes need 8 bytes a row. Only the lower bound is checked, so rows may be
    // padded, and the size is therefore compared with the pitch and not with the width.
    EXPECT_GE(pitch, 8);
    EXPECT_EQ(pixels, filled.get()->pixels);
    EXPECT_EQ(size, int64_t{pitch} * 5);

    // The variables still hold the answers for the filled image, so an output that a null image
    // leaves unwritten shows up in the checks that follow.
    imageInfo(nullptr, w, h, bpp, pitch, pixels, size);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(bpp, -1);
    EXPECT_EQ(pitch, -1);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(pixels, nullptr);
}

TEST(Image, RefusesBadOrHugeSizes) {
    // Besides zero and negative sides there are two products that do not fit 32 bits: 100000 x
    // 100000 pixels take 40,000,000,000 bytes, and a single row of 2147483647 pixels already takes
    // more than 8 billion.
    const int32_t sizes[][2] = {{0, 1}, {1, 0}, {-4, 3}, {3, -1}, {100000, 100000}, {2147483647, 2}};
    for (const auto& s : sizes) {
        Image* image = createImage(s[0], s[1]);
        EXPECT_EQ(image, nullptr) << s[0] << " x " << s[1];
        // When the case passes the pointer is null, so this call also relies on destroyImage
        // accepting null.
        destroyImage(image);
    }
}

TEST(Draw, ClipsAtEveryEdge) {
    struct Case {
        const char* what;
        std::function<void(Image*)> draw;
        const char* expected;  // 4 x 3
    };
    // Both ends of a line and both corners of a box are drawn. Clipping must keep the path of the
    // whole line: from (-3, 0) to (4, 2) the height is 2 * (x + 3) / 7, which is 0.86 at x = 0,
    // 1.43 at x = 2 and 1.71 at x = 3, so rows 1, 1 and 2 get ink. Starting afresh at the edge
    // would give other rows.
    const std::vector<Case> cases = {
        {"pixels off all four edges",
         [](Image* i) {
             // With packed rows and no check of x, (-1, 1) would land on the last pixel of row 0
             // and (4, 1) on the first of row 2, so these writes can go wrong without leaving the
             // image's memory.
             setPixel(i, -1, 1, kInk);
             setPixel(i, 4, 1, kInk);
             setPixel(i, 1, -1, kInk);
             setPixel(i, 1, 3, kInk);
             // This is the one point inside, at the largest valid x and y, so a check that is too
             // strict by one fails as well.
             setPixel(i, 3, 2, kInk);
         },
         "....\n....\n...#\n"},
        {"horizontal line past left and right", [](Image* i) { drawLine(i, -5, 1, 10, 1, kInk); },
         "....\n####\n....\n"},
        {"vertical line past top and bottom", [](Image* i) { drawLine(i, 2, -5, 2, 10, kInk); },
         "..#.\n..#.\n..#.\n"},
        {"diagonal entering at the top-left", [](Image* i) { drawLine(i, -2, -2, 5, 5, kInk); },
         "#...\n.#..\n..#.\n"},
        {"diagonal leaving at the right", [](Image* i) { drawLine(i, 3, 0, 8, 5, kInk); },
         "...#\n....\n....\n"},
        {"shallow line steps like Bresenham", [](Image* i) { drawLine(i, 0, 0, 3, 1, kInk); },
         "##..\n..##\n....\n"},
        {"same line drawn backwards", [](Image* i) { drawLine(i, 3, 1, 0, 0, kInk); },
         "##..\n..##\n....\n"},
        {"shallow line entering from the left", [](Image* i) { drawLine(i, -3, 0, 4, 2, kInk); },
         "....\n###.\n...#\n"},
        {"steep line", [](Image* i) { drawLine(i, 1, 0, 2, 2, kInk); }, ".#..\n..#.\n..#.\n"},
        {"single point", [](Image* i) { drawLine(i, 3, 2, 3, 2, kInk); }, "....\n....\n...#\n"},
        {"line between far-away ends", [](Image* i) { drawLine(i, -2000000000, 2, 2000000000, 2, kInk); },
         "....\n....\n####\n"},
        {"box over the top-left corner", [](Image* i) { drawFilledRectangle(i, -3, -3, 1, 1, kInk); },
         "##..\n##..\n....\n"},
        {"box over the bottom-right corner", [](Image* i) { drawFilledRectangle(i, 2, 1, 9, 9, kInk); },
         "....\n..##\n..##\n"},
        {"box wholly outside", [](Image* i) { drawFilledRectangle(i, 4, 0, 9, 2, kInk); },
         "....\n....\n....\n"},
        {"outline with its left and top edges outside",
         [](Image* i) { drawRectangle(i, -1, -1, 2, 1, kInk); }, "..#.\n###.\n....\n"},
        {"outline with its right and bottom edges outside",
         [](Image* i) { drawRectangle(i, 1, 1, 4, 3, kInk); }, "....\n.###\n.#..\n"},
    };
    for (const Case& c : cases) {
        // Every case gets its own image cleared to 0, so ink from one case cannot show in the
        // next.
        ImageHolder image(createImage(4, 3, 0));
        c.draw(image.get());
        EXPECT_EQ(picture(image.get()), c.expected) << c.what;
    }
}

TEST(Draw, BoxCornersInAnyOrder) {
    // The same two boxes, each named by its four corner orders.
    const int32_t small[][4] = {{1, 0, 2, 1}, {2, 1, 1, 0}, {1, 1, 2, 0}, {2, 0, 1, 1}};
    // The outline needs sides of three pixels: only then is there a middle pixel, (1, 1), that
    // stays empty and tells it from a filled box.
    const int32_t large[][4] = {{0, 0, 2, 2}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 0, 2}};
    for (int i = 0; i < 4; ++i) {
        const auto& c = small[i];
        const auto& d = large[i];
        ImageHolder filled(createImage(4, 3, 0));
        drawFilledRectangle(filled.get(), c[0], c[1], c[2], c[3], kInk);
        EXPECT_EQ(picture(filled.get()), ".##.\n.##.\n....\n") << "order " << i;
        ImageHolder outline(createImage(4, 3, 0));
        drawRectangle(outline.get(), d[0], d[1], d[2], d[3], kInk);
        EXPECT_EQ(picture(outline.get()), "###.\n#.#.\n###.\n") << "order " << i;
    }
}

TEST(Draw, MegapixelFillsCoverExactlyTheirPixels) {
    // Large fills take another path than small ones: check every pixel of a
    // box with odd edges, and of an image created with a colour.
    const int32_t w = 1203, h = 1001;
    // This makes 1,204,203 pixels, and the fill colour differs from kInk in every byte.
    ImageHolder image(createImage(w, h, 0x11223344));
    ASSERT_NE(image.get(), nullptr);
    // The rows looked at are 0, 250, 500, 750 and 1000, so the first and the last row are both
    // among them.
    for (int32_t y = 0; y < h; y += 250)
        for (int32_t x = 0; x < w; ++x) ASSERT_EQ(getPixel(image.get(), x, y), 0x11223344u) << x << "," << y;
    // The box leaves a margin on each side: columns 0 to 2, column 1202, row 0 and row 1000. A
    // fill that runs over by one pixel in any direction therefore hits a background pixel.
    const int32_t x1 = 3, y1 = 1, x2 = 1201, y2 = 999;
    drawFilledRectangle(image.get(), x2, y2, x1, y1, kInk);
    // Wrong pixels are counted, so a bad fill gives one failure with a total and not up to a
    // million messages.
    int64_t wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // All four comparisons include the border, since both corners belong to the box.
            const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (getPixel(image.get(), x, y) != (in ? kInk : 0x11223344u)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Draw, GetPixelOutsideAnswersZero) {
    // The image is filled with ink, so an answer of 0 cannot have come from one of its pixels.
    ImageHolder image(createImage(2, 2, kInk));
    EXPECT_EQ(getPixel(image.get(), 1, 1), kInk);
    for (const auto& p : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 2}})
        EXPECT_EQ(getPixel(image.get(), p.first, p.second), 0u);
    // A null image answers like a point outside, so a caller cannot tell either from a pixel whose
    // value really is 0.
    EXPECT_EQ(getPixel(nullptr, 0, 0), 0u);
}

namespace {
// 4 x 3 source whose pixel (x, y) is 0xA0000000 + y * 16 + x.
Image* numberedSource() {
    // The caller owns the image; the tests hand it to an ImageHolder. The row sits in the second
    // hex digit from the right and the column in the last, so a copied value names its origin:
    // 0xA0000012 came from x = 2, y = 1.
    Image* s = createImage(4, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) setPixel(s, x, y, 0xA0000000u + y * 16 + x);
    return s;
}
}  // namespace

TEST(CopyRectangle, RefusedUnlessWhollyInsideSource) {
    ImageHolder source(numberedSource());
    // Both corners are part of the rectangle, so the largest valid ones are x = 3 and y = 2. Each
    // row breaks one limit, and the last breaks it with the first corner, which must be checked as
    // strictly as the second.
    const int32_t outside[][4] = {{-1, 0, 1, 1}, {0, 0, 4, 1}, {0, -1, 1, 1}, {0, 0, 1, 3}, {4, 2, 3, 2}};
    for (const auto& r : outside) {
        // The fill colour occurs nowhere in the source, so a copy that starts before it is refused
        // leaves a trace.
        ImageHolder dest(createImage(4, 3, 0x11111111u));
        EXPECT_FALSE(copyRectangle(source.get(), r[0], r[1], r[2], r[3], dest.get()));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(getPixel(dest.get(), x, y), 0x11111111u);
    }
    ImageHolder dest(createImage(2, 2));
    EXPECT_FALSE(copyRectangle(nullptr, 0, 0, 0, 0, dest.get()));
    EXPECT_FALSE(copyRectangle(source.get(), 0, 0, 0, 0, nullptr));
}

TEST(CopyRectangle, CopiesAllFourBytesClippedToDest) {
    ImageHolder source(numberedSource());
    ImageHolder dest(createImage(3, 3, 0));
    // Corners given bottom-right first.
    ASSERT_TRUE(copyRectangle(source.get(), 2, 2, 1, 1, dest.get()));
    // The smaller coordinates decide what lands at the destination's origin, whichever corner was
    // named first: source (1, 1) goes to (0, 0).
    EXPECT_EQ(getPixel(dest.get(), 0, 0), 0xA0000011u);
    EXPECT_EQ(getPixel(dest.get(), 1, 0), 0xA0000012u);
    EXPECT_EQ(getPixel(dest.get(), 0, 1), 0xA0000021u);
    EXPECT_EQ(getPixel(dest.get(), 1, 1), 0xA0000022u);
    EXPECT_EQ(getPixel(dest.get(), 2, 0), 0u);

    // Placed partly off the destination's top-left: only the part inside lands.
    ImageHolder small(createImage(2, 2, 0));
    // Source (x, y) goes to (x - 2, y - 1), so destination (0, 0) receives source (2, 1). Being
    // cut by the destination is no failure; only the source rectangle has to fit.
    ASSERT_TRUE(copyRectangle(source.get(), 0, 0, 3, 2, small.get(), -2, -1));
    EXPECT_EQ(getPixel(small.get(), 0, 0), 0xA0000012u);
    EXPECT_EQ(getPixel(small.get(), 1, 0), 0xA0000013u);
    EXPECT_EQ(getPixel(small.get(), 0, 1), 0xA0000022u);
    EXPECT_EQ(getPixel(small.get(), 1, 1), 0xA0000023u);

    // Within one image, overlapping: the rows read are those from before the copy.
    ASSERT_TRUE(copyRectangle(source.get(), 0, 0, 3, 1, source.get(), 0, 1));
    EXPECT_EQ(getPixel(source.get(), 0, 1), 0xA0000000u);
    // Row 2 must receive the old row 1. A plain copy from the top down would have overwritten row
    // 1 with row 0 by then and would leave 0xA0000003 here.
    EXPECT_EQ(getPixel(source.get(), 3, 2), 0xA0000013u);
}

TEST(PutImage, EachMode) {
    const uint32_t base = 0xAA102030u;
    // An ordinary pixel, the mask colour with two different alpha bytes, and a near miss that
    // differs from the mask by one in blue.
    const std::vector<uint32_t> src = {0x12345678u, 0x00FF00FFu, 0x80FF00FFu, 0xFFFF00FEu};
    struct Case {
        PutMode mode;
        int32_t alpha;
        std::vector<uint32_t> expected;
    };
    // With alpha 127 the factor is 128 / 256. Red 0x34 over 0x10 gives 16 + 36 / 2 = 34, or 0x22,
    // and green 0x00 over 0x20 gives 32 - 16 = 16, or 0x10. The source's own alpha byte reaches
    // the target in the Opaque and Transparent modes but not in Alpha mode.
    const std::vector<Case> cases = {
        {PutMode::Opaque, 255, src},
        // Mask pixels are skipped whatever their alpha byte; 0xFF00FE is not the mask.
        {PutMode::Transparent, 255, {0x12345678u, base, base, 0xFFFF00FEu}},
        // Channels: d + floor((s - d) * (alpha + 1) / 256), the target's alpha kept.
        {PutMode::Alpha, 127, {0xAA223B54u, base, base, 0xAA871097u}},
        {PutMode::Alpha, 191, {0xAA2B4866u, base, base, 0xAAC308CAu}},
        {PutMode::Alpha, 255, {0xAA345678u, base, base, 0xAAFF00FEu}},
        // A channel moving down drops by one even at alpha 0: the quotient is floored.
        {PutMode::Alpha, 0, {base, base, base, 0xAA101F30u}},
    };
    for (const Case& c : cases) {
        ImageHolder source(createImage(4, 1));
        for (int32_t x = 0; x < 4; ++x) setPixel(source.get(), x, 0, src[x]);
        ImageHolder target(createImage(4, 1, base));
        putImage(target.get(), 0, 0, source.get(), c.mode, c.alpha);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(getPixel(target.get(), x, 0), c.expected[x])
                << "mode " << static_cast<int>(c.mode) << " alpha " << c.alpha << " pixel " << x;
    }
}

TEST(PutImage, ClipsAtEdgesAndIgnoresNull) {
    ImageHolder source(numberedSource());
    // At (-3, -2) only source pixel (3, 2) falls inside, on target (0, 0). At (2, 1) source pixels
    // (0, 0) and (0, 1) fall on the last column.
    const int32_t places[][2] = {{-3, -2}, {2, 1}};
    for (const auto& p : places) {
        ImageHolder target(createImage(3, 3, 0));
        putImage(target.get(), p[0], p[1], source.get(), PutMode::Opaque);
        int inked = 0;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const int32_t sx = x - p[0], sy = y - p[1];
                const bool covered = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                EXPECT_EQ(getPixel(target.get(), x, y), covered ? 0xA0000000u + sy * 16 + sx : 0u);
                inked += covered;
            }
        // The count is worked out by hand, so a mistake in the covered formula cannot hide behind
        // an equal mistake in putImage.
        EXPECT_EQ(inked, p[0] < 0 ? 1 : 2);
    }
    // A null source must leave the target as it was, and the value 7 shows that.
    ImageHolder target(createImage(2, 2, 7));
    putImage(target.get(), 0, 0, nullptr, PutMode::Opaque);
    EXPECT_EQ(getPixel(target.get(), 0, 0), 7u);
}

// How far an engine's drawing of a distance field font is from what it
// should show: the drawing (dark ink over white) against the exporter's
// preview of the same text at scale 1 (light ink over black) or against
// FreeType's unhinted rendering magnified `scale` times. The engine places
// the line where it likes, so the two are first aligned: the corners of
// their ink's boxes, then the best whole-pixel shift within two pixels of
// that. Over the pixels where either has any ink it prints the share whose
// ink thresholded at one half differs, the mean absolute coverage error
// and the share off by more than 0.5, and fails (exit 1) when
//   - against the preview, the thresholded share is above FAR: engines ramp
//     the coverage across the edge each in their own way (Pixi linearly,
//     the preview by a smoothstep) but must agree on where the edge is;
//   - against FreeType, the mean error is above MEAN or the share off by
//     more than 0.5 above FAR: the figures distance fields are held to.
//   compare_ink DRAWN.png SCALE MEAN FAR TEXT FONT.fnt PREVIEW.png
//   compare_ink DRAWN.png SCALE MEAN FAR TEXT FONT.fnt FONT.ttf SIZE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/export/field_reconstruction.h"

namespace {

bool loadGrey(const std::string& file, bool darkInk, fieldcheck::Picture& pic) {
    const std::string bytes = fieldcheck::fileBytes(file);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return false;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.px.resize(grey.size());
    for (size_t k = 0; k < grey.size(); ++k) pic.px[k] = darkInk ? 1 - grey[k] / 255.0 : grey[k] / 255.0;
    return true;
}

// The top left corner of the pixels whose ink is above one half.
bool inkCorner(const fieldcheck::Picture& p, int& left, int& top) {
    left = p.width;
    top = p.height;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) <= 0.5) continue;
            left = std::min(left, x);
            top = std::min(top, y);
        }
    }
    return left < p.width;
}

struct Match {
    double thresholded = 1, meanError = 1, farOff = 1;
    size_t pixels = 0;
};

// The comparison with b moved by (dx, dy): pixels outside a picture have no ink.
Match shifted(const fieldcheck::Picture& a, const fieldcheck::Picture& b, int dx, int dy) {
    const int w = std::max(a.width, b.width + dx), h = std::max(a.height, b.height + dy);
    auto inkOf = [](const fieldcheck::Picture& p, int x, int y) {
        return x < 0 || y < 0 || x >= p.width || y >= p.height ? 0.0 : p.at(x, y);
    };
    double sum = 0;
    size_t differ = 0, far = 0, n = 0;
    for (int y = std::min(0, dy); y < h; ++y) {
        for (int x = std::min(0, dx); x < w; ++x) {
            const double va = inkOf(a, x, y), vb = inkOf(b, x - dx, y - dy);
            if (va <= 0 && vb <= 0) continue;
            const double e = std::fabs(va - vb);
            sum += e;
            far += e > 0.5 ? 1 : 0;
            differ += (va > 0.5) != (vb > 0.5) ? 1 : 0;
            ++n;
        }
    }
    Match m;
    if (n == 0) return m;
    const double count = static_cast<double>(n);
    return Match{static_cast<double>(differ) / count, sum / count, static_cast<double>(far) / count, n};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: compare_ink DRAWN.png SCALE MEAN FAR TEXT FONT.fnt (PREVIEW.png | FONT.ttf SIZE)\n");
        return 2;
    }
    const int scale = std::atoi(argv[2]);
    const double meanBound = std::atof(argv[3]), farBound = std::atof(argv[4]);
    const std::string text = argv[5];
    const bool preview = argc == 8;
    fieldcheck::Picture drawn, expected;
    if (!loadGrey(argv[1], true, drawn)) {
        std::fprintf(stderr, "%s: not a PNG picture\n", argv[1]);
        return 1;
    }
    fieldcheck::Font font;
    if (!fieldcheck::loadFont(argv[6], font)) {
        std::fprintf(stderr, "%s: not a distance field font\n", argv[6]);
        return 1;
    }
    if (preview) {
        if (!loadGrey(argv[7], false, expected)) {
            std::fprintf(stderr, "%s: not a PNG picture\n", argv[7]);
            return 1;
        }
    } else {
        int penEnd = 0;
        fieldcheck::layout(font, text, penEnd);
        fieldcheck::Picture like;
        like.width = (penEnd + 8) * scale;
        like.height = font.lineHeight * scale;
        expected = fieldcheck::reference(argv[7], std::atoi(argv[8]), font, text, scale, like);
    }
    int dl = 0, dt = 0, el = 0, et = 0;
    if (!inkCorner(drawn, dl, dt) || !inkCorner(expected, el, et)) {
        std::printf("%s: no ink drawn or expected\n", argv[1]);
        return 1;
    }
    auto judged = [preview](const Match& m) { return preview ? m.thresholded : m.farOff; };
    Match best;
    int bx = 0, by = 0;
    for (int dy = dt - et - 2; dy <= dt - et + 2; ++dy) {
        for (int dx = dl - el - 2; dx <= dl - el + 2; ++dx) {
            const Match m = shifted(drawn, expected, dx, dy);
            if (judged(m) < judged(best) || (judged(m) == judged(best) && m.meanError < best.meanError)) {
                best = m;
                bx = dx;
                by = dy;
            }
        }
    }
    std::printf("%s at %dx against %s: of %zu pixels, thresholded ink differs in %.3f %%, %.3f %% are off by more"
                " than 0.5, mean error %.4f (shifted by %d,%d)\n",
                argv[1], scale, preview ? "the preview" : "FreeType", best.pixels, 100 * best.thresholded,
                100 * best.farOff, best.meanError, bx, by);
    const bool ok = preview ? best.thresholded <= farBound : best.meanError <= meanBound && best.farOff <= farBound;
    if (!ok) {
        std::printf("bounds: %s\n", preview ? ("thresholded " + std::to_string(100 * farBound) + " %").c_str()
                                            : ("mean " + std::to_string(meanBound) + ", off by more than 0.5 " +
                                               std::to_string(100 * farBound) + " %").c_str());
    }
    return ok ? 0 : 1;
}

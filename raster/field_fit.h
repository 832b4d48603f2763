// Texel values of a distance field fitted to the distance near the
// outline: a texel's byte stands for the distance at its centre, but what
// an engine draws is the bilinear blend of four texels, which bends away
// from the true distance wherever the distance itself is not linear
// (round corners, curves, thin strokes). Fitting the texels so that their
// blend matches the distance at many points within a narrow band around
// the outline puts the drawn edge where the outline is.
#pragma once
#include <cstdint>
#include <vector>

void fitTexels(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
               float limit, std::vector<float>& texels);
// Fits `texels` (width x rows, rows top-down, the true signed distance at
// each centre on entry) by least squares to `fine`, the signed distance at
// perTexel x perTexel points a texel ((width * perTexel) x (rows *
// perTexel), point (p, q) at ((p + 0.5) / perTexel, (q + 0.5) /
// perTexel) pixels from the top left), where |distance| < band; points
// outside the band are not counted. Each texel is also held towards its
// entry value, so texels no point reaches keep it, and texels whose entry
// value is `limit` or more from 0 (where the field's bytes stop) do not
// move. Deterministic: the same input gives the same output bits.

void fitMedianTexels(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
                     float limit, float step, std::vector<float>* channels[3]);
// The same for the three channels of a multi-channel field, whose drawn
// distance is the median of their blends: each point counts for the
// channels whose blend is the median there (all of them where they tie),
// and is assigned again after each solution. With `step` > 0 the fitted
// texels then end on the grid of the bytes they are stored in, (b -
// 127.5) * step for b in 0..255, each rounded up or down as makes the
// median's error at the points smallest, not simply to the nearest (the
// cost of an error is its square up to band / 2 and its size beyond).

bool markMisdrawn(int32_t width, int32_t rows, int32_t perTexel, const std::vector<float>& fine, float band,
                  const std::vector<float>* const channels[3], std::vector<uint8_t>& marks);
// Marks (sets to 1 in `marks`, width x rows) the four texels around every
// point of `fine` beyond the band (|distance| >= band, only its sign
// counting) where the median of the channels' blends is on the other
// side of the outline: a false edge the fit, which sees only the band,
// cannot mend. True when it marked a texel not marked before.

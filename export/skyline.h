// The bottom-left skyline packer, kept in arrays: each box goes where the
// skyline under it is lowest, the leftmost such place first. It places
// every box exactly where stb_rect_pack's bottom-left heuristic (a page of
// one node per column) puts it, several times faster on large sets: stb
// walks a linked list of the skyline for every box, this scans two arrays
// and skips places that cannot be lower than the best one found.
#pragma once
#include <cstdint>
#include <vector>

#include "export/packing.h"

void skylineBottomLeft(int32_t width, int32_t height, const std::vector<PackBox>& boxes, std::vector<PackSpot>& spots,
                       std::vector<bool>& placed);
// Places boxes on a width x height page: taller boxes first, of equal
// height the wider, of equal size in the given order; a box that fits
// nowhere is left out (placed[i] false) and the rest go on. spots[i] gets
// box i's corner (page 0) when placed[i]. Boxes without area are placed at
// (0, 0) and take no room.

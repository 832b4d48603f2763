// The maker's export options: a modal dialog over the main window with the
// characters (typed, named sets or a text file), size, format, kerning,
// pages, padding and spacing, the glyphs' look (colours, outline, shadow,
// gradient, monochrome or a distance field), and a sample text drawn
// below as the exported pages would draw it, with the run's page report.
#pragma once
#include <cstdint>
#include <string>

#include "maker/export_choices.h"

struct MakerWindow;

// The dialog's corner and size in window pixels.
constexpr int32_t kOptionsX = 10, kOptionsY = 10, kOptionsWidth = 580, kOptionsHeight = 540;
// The preview box inside it: the picture's part from (viewX, viewY) shows at
// (kOptionsPreviewX, kOptionsPreviewY), at most kOptionsPreviewWidth x
// kOptionsPreviewHeight pixels; the rest of the box is the picture's
// background.
constexpr int32_t kOptionsPreviewX = kOptionsX + 8, kOptionsPreviewY = kOptionsY + 306;
constexpr int32_t kOptionsPreviewWidth = 548, kOptionsPreviewHeight = 122;

bool exportOptionsDialog(MakerWindow& w, ExportChoices& choices);
// Shows the options (choices as the fields' start) for the open font and
// blocks until "Export..." (or Enter) with options the exporter takes, true
// with choices as the fields hold them, or Cancel (or Esc), false with
// choices untouched. The Characters field has the focus at the start. The
// sample is drawn again after every change, from an export run that writes
// nothing, on a thread of its own. The window's close button does nothing
// here; the screen under the dialog is put back.

std::string charCountLine(const MakerWindow& w, const ExportChoices& choices);
// "95 characters, 2 not in the font" for the characters of the field and
// the text file as the exporter reads them, or why they cannot be read.

std::string exportReportLine(const ExportResult& result);
// A dry run's report as the exporter gives it for a run ("1 page 256x128,
// 71.3 % filled, 20519 bytes"), or the run's error.

// Long work in the maker's info line: a render or a save that runs longer
// than half a second shows how far it is ("Rendering 120/256",
// "Saving 45 %"), drawn and presented at most every 100 ms.
#pragma once
#include <cstdint>
#include <string>

#include "maker/window_record.h"
#include "platform/progress.h"

constexpr double kProgressDelaySeconds = 0.5;
constexpr double kProgressIntervalSeconds = 0.1;

struct ProgressLine {
    MakerWindow* window = nullptr;
    std::string label;      // "Rendering", "Saving"
    bool percent = false;   // "label P %" rather than "label done/total"
    double started = 0;     // platform clock, seconds
    double lastShown = 0;
    bool shown = false;
    Progress progress;      // hands the reports to this line; valid while it lives
};

void startProgressLine(ProgressLine& line, MakerWindow& w, const std::string& label, bool percent);
// Starts the clock for work that begins now; pass &line.progress to it.
// The line must not move while the work runs.

void endProgressLine(ProgressLine& line);
// After the work: when progress was shown, the info field gets back the
// window's infoLine (the flow may then put its result there).

std::string progressText(const std::string& label, bool percent, int64_t done, int64_t total);
// "label done/total", or "label P %" with P = done * 100 / total rounded
// down (0 for a total below 1).

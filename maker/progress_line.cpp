/*
 * Shows the progress of long work in the info field without slowing short work. startProgressLine
 * ties a ProgressLine to its Progress callback, the work reports through that, and endProgressLine
 * restores the field. The window's infoLine is not changed meanwhile, which makes the restoring
 * possible.
 */
#include "maker/progress_line.h"

#include "gadgets/text_field.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {

void showProgress(void* context, int64_t done, int64_t total) {
    ProgressLine& line = *static_cast<ProgressLine*>(context);
    const double now = timerSeconds();
    if (now - line.started < kProgressDelaySeconds) return;
    // Skipped until something was shown: work started at 10.0 s can draw at 10.5 s, then not
    // before 10.6 s.
    if (line.shown && now - line.lastShown < kProgressIntervalSeconds) return;
    line.shown = true;
    line.lastShown = now;
    textFieldSetText(line.window->infoField, progressText(line.label, line.percent, done, total));
    flushScreen();  // the window shows it now, not when the work is over
}

}  // namespace

std::string progressText(const std::string& label, bool percent, int64_t done, int64_t total) {
    if (!percent) return label + " " + std::to_string(done) + "/" + std::to_string(total);
    // Multiplied before dividing to keep the fraction: 120 of 256 gives 46.
    const int64_t p = total < 1 ? 0 : done * 100 / total;
    return label + " " + std::to_string(p) + " %";
}

void startProgressLine(ProgressLine& line, MakerWindow& w, const std::string& label, bool percent) {
    line.window = &w;
    line.label = label;
    line.percent = percent;
    line.started = timerSeconds();
    line.lastShown = line.started;
    line.shown = false;
    line.progress.report = showProgress;
    // Points back at line itself, so a copy would still report to the original.
    line.progress.context = &line;
}

void endProgressLine(ProgressLine& line) {
    if (line.shown) textFieldSetText(line.window->infoField, line.window->infoLine);
    line.shown = false;
}

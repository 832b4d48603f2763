/*
 * Runs an export through std::async and hands its result over once. The worker updates the atomic
 * counters through noteProgress while the owner polls finished; when no thread can be started, the
 * run happens inside start and its result waits in ready_. The order is start, finished until it
 * is true, then take.
 */
#include "maker/background_export.h"

#include <chrono>
#include <new>
#include <system_error>

namespace {

void noteProgress(void* context, int64_t glyphsDone, int64_t glyphsTotal, int32_t pagesDone, int32_t pagesTotal) {
    auto* run = static_cast<BackgroundExport*>(context);
    run->glyphsDone = glyphsDone;
    run->glyphsTotal = glyphsTotal;
    run->pagesDone = pagesDone;
    run->pagesTotal = pagesTotal;
}

ExportResult runCaught(const ExportOptions& options, const ExportProgress& progress) {
    try {
        return runExport(options, &progress);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    ExportResult failed;
    failed.error = "not enough memory";
    return failed;
}

}  // namespace

BackgroundExport::~BackgroundExport() {
    // The worker holds this object as its progress context, so the object must outlive the run.
    if (future_.valid()) future_.wait();
}

void BackgroundExport::start(const ExportOptions& options) {
    glyphsDone = glyphsTotal = 0;
    pagesDone = pagesTotal = 0;
    haveReady_ = false;
    const ExportProgress progress{noteProgress, this};
    try {
        // The lambda copies the options, so the caller's may go while the run continues.
        future_ = std::async(std::launch::async, [options, progress] { return runCaught(options, progress); });
    } catch (const std::exception&) {  // no thread to be had: the run goes here
        ready_ = runCaught(options, progress);
        haveReady_ = true;
    }
}

bool BackgroundExport::running() const { return haveReady_ || future_.valid(); }

bool BackgroundExport::finished(int32_t waitMs) {
    if (haveReady_) return true;
    if (!future_.valid()) return false;
    return future_.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
}

ExportResult BackgroundExport::take() {
    if (haveReady_) {
        haveReady_ = false;
        return std::move(ready_);
    }
    // get() also leaves the future invalid, which turns running() false.
    return future_.get();
}

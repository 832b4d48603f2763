// An export run on a thread of its own, so that the window goes on taking
// input and drawing while the exporter works.
#pragma once
#include <atomic>
#include <cstdint>
#include <future>

#include "export/export_run.h"

class BackgroundExport {
public:
    BackgroundExport() = default;
    BackgroundExport(const BackgroundExport&) = delete;
    BackgroundExport& operator=(const BackgroundExport&) = delete;
    ~BackgroundExport();  // waits for a run still going

    void start(const ExportOptions& options);
    // Starts runExport(options). When no thread can be started the run is
    // done here, before start returns.

    bool running() const;
    // Started and its result not yet taken.

    bool finished(int32_t waitMs);
    // Waits up to waitMs (real) milliseconds; true when the result is ready.

    ExportResult take();
    // The result of a finished run; running() is false afterwards.

    // How far the run is, as runExport reports it (safe to read any time).
    std::atomic<int64_t> glyphsDone{0}, glyphsTotal{0};
    std::atomic<int32_t> pagesDone{0}, pagesTotal{0};

private:
    std::future<ExportResult> future_;
    ExportResult ready_;
    bool haveReady_ = false;
};

// bitmapfont-export's command line: options into ExportOptions, the usage
// text, and the program around runExport (messages, progress, exit codes).
#pragma once
#include <string>

#include "export/export_run.h"
#include "export/folder_format.h"

// Exit codes.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

struct CommandLine {
    enum class Action { Run, Help, Version, ListFaces, UsageError };
    Action action = Action::Run;
    ExportOptions options;
    bool folder = false;          // --format folder: the maker's own folder
    FolderOptions folderOptions;  // its settings
    bool quiet = false;
    bool verbose = false;         // the whole list of missing characters
    std::string listFacesFile;    // for ListFaces
    std::string error;  // for UsageError: one line naming the option
};

CommandLine parseCommandLine(int argc, const char* const* argv);
// Reads argv[1..argc-1]. Options take their value as the next argument or
// after "=" (--size=24).

std::string usageText();
// Every option with its default, and the exit codes.

std::string resultLine(const ExportResult& result);
// What a finished export made, in one line: "2 pages 4096x4096, the last
// 2048x2048, 94.8 % filled, 15820123 bytes written" (filled: the glyph
// rectangles' share of the pages' pixels; bytes: of every file written).

int runExportProgram(int argc, const char* const* argv, bool stderrIsTerminal);
// The whole program: parses, runs, writes messages to stderr (and help /
// version, and the result line unless --quiet, to stdout) and returns the
// exit code. The progress line is drawn
// only when stderrIsTerminal and not --quiet, for runs past half a second.

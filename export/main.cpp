// bitmapfont-export: the command-line exporter.
#include <unistd.h>

#include "export/command_line.h"

int main(int argc, char** argv) { return runExportProgram(argc, argv, isatty(STDERR_FILENO) == 1); }

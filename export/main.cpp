// bitmapfont-export: the command-line exporter.
#include "export/command_line.h"
#include "platform/process.h"

int main(int argc, char** argv) { return runExportProgram(argc, argv, stderrIsTerminal()); }

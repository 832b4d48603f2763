// bitmapfont-export: the command-line exporter.
#include "export/command_line.h"
#include "platform/process.h"
#include "platform/staged_files.h"

int main(int argc, char** argv) {
    // Ctrl-C and the like take the temporaries with them.
    endOnInterrupts();
    // Worker threads share a few arenas: the address space stays within
    // limits the rendering itself fits.
    boundMallocArenas(4);
    return runExportProgram(argc, argv, stderrIsTerminal());
}

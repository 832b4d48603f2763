// Helpers shared by the font file operations (internal to fontlib).
#pragma once
#include <string>

bool cutBmpExtension(std::string& name);
// The name test of the font files: when the last four bytes of name read
// ".BMP" in any case, cuts them from name and answers true; otherwise
// answers false and leaves name alone.

// Where a program keeps its settings between runs.
#pragma once
#include <string>

std::string configFolder(const std::string& program);
// $XDG_CONFIG_HOME/program when XDG_CONFIG_HOME is set to an absolute path,
// else $HOME/.config/program; "" when neither gives an absolute path. The
// folder may not exist yet.

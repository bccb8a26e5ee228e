#pragma once
// The one file the program may be started with.

#include <string>
#include <vector>

namespace kvizor::authoring {

// The first argument after the program's name is the path (UTF-8). A path that reaches us still wrapped
// in double quotes (a desktop entry that quoted it twice) loses the pair; a lone quote is part of the
// name. No argument gives an empty path: nothing is opened.
std::string StartupPathOf(const std::vector<std::string>& argumentsAfterProgram);

}  // namespace kvizor::authoring

#pragma once
// The command-line tool's edge: core texts are Windows-1251, the terminal speaks UTF-8.

#include <cstdio>
#include <string>

#include "document/summary_text.h"

namespace kvizor::cli {

// Prints a Windows-1251 text as one UTF-8 line on stderr.
void PrintMessage(const std::string& cp1251);

// Loader messages go to stderr, one per line.
class StderrReporter : public LoadReporter {
 public:
  void Message(const std::string& text) override { PrintMessage(text); }
};

// Writes raw bytes to a stream; false when the stream refuses them.
bool WriteBytes(std::FILE* out, const std::string& bytes);

// The process's working folder (UTF-8 path); "." when it cannot be named.
std::string WorkingFolder();

}  // namespace kvizor::cli

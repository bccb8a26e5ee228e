/*
 * Converts messages for the terminal, writes raw bytes and names the working folder for the verbs.
 */
#include "console.h"

#include <unistd.h>

#include <climits>

#include "document/cp1251.h"

namespace kvizor::cli {

void PrintMessage(const std::string& cp1251) {
  const std::string text = Cp1251ToUtf8(cp1251) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool WriteBytes(std::FILE* out, const std::string& bytes) {
  // The flush is part of the check, since a write error can stay hidden in the buffer until then.
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
}

std::string WorkingFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

}  // namespace kvizor::cli

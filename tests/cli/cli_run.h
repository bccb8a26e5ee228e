#pragma once
// kvizor-cli run as a child process the way a script runs it, for the tests of the tool's verbs. The
// including target defines KVIZOR_CLI as the tool's path.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace kvizor::testing_support {

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

// A path or argument in single quotes for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs "kvizor-cli ARGS" (ARGS as the shell reads them); stderr passes through a file in `folder`, which is
// removed again.
inline CliRun RunCli(const std::string& args, const std::string& folder) {
  const std::string errFile = folder + "/.stderr";
  const std::string cmd = std::string(KVIZOR_CLI) + " " + args + " 2>" + Quote(errFile);
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  CliRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errFile)};
  std::filesystem::remove(errFile);
  return r;
}

}  // namespace kvizor::testing_support

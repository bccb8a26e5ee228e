/*
 * Entry point of the command-line tool: it looks the first argument up in a table of verbs and
 * hands the remaining arguments to the matching function, whose return value becomes the exit
 * code. The help text is printed from the same table, so a verb added there is both runnable and
 * listed. The file also holds two helpers for the verbs, a parser for simple command lines and the
 * usage message.
 */
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "verbs.h"

namespace {

struct Verb {
  const char* name;
  const char* synopsis;
  int (*run)(const kvizor::cli::Args&);
};

// Help lists the verbs in this order. The synopsis is only printed, never parsed, so a new option
// has to be added here by hand as well as in its verb.
constexpr Verb kVerbs[] = {
    {"pack", "pack IN OUT", kvizor::cli::RunPack},
    {"unpack", "unpack IN OUT", kvizor::cli::RunUnpack},
    {"summary", "summary PROJECT.qtx", kvizor::cli::RunSummary},
    {"generate",
     "generate PROJECT.qtx [--system unicode|ascii|vbscript-ie5|vbscript-ie3] [--errors] "
     "[--sequential] [--indicator] [--wordwrap] [--kazakh] [--for-web-server [--journal-url URL]] [--out DIR]",
     kvizor::cli::RunGenerate},
    {"serve",
     "serve DIR [--port N] [--host ADDR] [--document NAME] [--no-layer] [--journal FILE.csv] "
     "[--trusted-proxy ADDR[,ADDR...]]",
     kvizor::cli::RunServe},
    {"import", "import FILE [--format gift|aiken|moodle-xml] [--into PROJECT.qtx] --out PROJECT.qtx",
     kvizor::cli::RunImport},
    {"report", "report RESULTS.csv --out REPORT.html [--page NAME]", kvizor::cli::RunReport},
    {"export",
     "export PROJECT.qtx --format gift|moodle-xml|scorm12 --out FILE "
     "[--system unicode|ascii|vbscript-ie5|vbscript-ie3] [--errors] [--sequential] [--indicator] [--wordwrap] "
     "[--kazakh]",
     kvizor::cli::RunExport},
    {"print", "print PROJECT.qtx --out FILE.pdf [--key]", kvizor::cli::RunPrint},
};

void PrintHelp(std::FILE* out) {
  std::fputs("kvizor-cli: batch work on KVIZOR tests and a classroom web server\n\nusage:\n", out);
  for (const Verb& v : kVerbs) std::fprintf(out, "  kvizor-cli %s\n", v.synopsis);
  std::fputs("  kvizor-cli --help\n", out);
}

}  // namespace

namespace kvizor::cli {

// Accepts one file and options that each take a value, in any order; a repeated option keeps its
// last value. The caller passes `file` empty, since a filled one makes the first plain argument
// fail. On false, some targets may already be written.
bool ParseFileAndOptions(const Args& args, std::string& file,
                         std::initializer_list<std::pair<const char*, std::string*>> options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a[0] == '-') {
      std::string* target = nullptr;
      for (const auto& [name, value] : options)
        if (a == name) target = value;
      // The increment steps onto the value, so the loop goes on after it. A value may itself begin
      // with "-", but a missing or empty one fails.
      if (!target || ++i >= args.size() || args[i].empty()) return false;
      *target = args[i];
    } else if (file.empty()) {
      file = a;
    } else {
      return false;
    }
  }
  return !file.empty();
}

// Returns the exit code so that a verb can report bad arguments and leave in one statement.
int Usage(const std::string& line) {
  std::fprintf(stderr, "usage: kvizor-cli %s\n", line.c_str());
  return kExitUsage;
}

}  // namespace kvizor::cli

int main(int argc, char** argv) {
  if (argc < 2) {
    // A call without arguments is an error, so the help goes to stderr; when asked for, it goes to
    // stdout with a success code.
    PrintHelp(stderr);
    return kvizor::cli::kExitUsage;
  }
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    PrintHelp(stdout);
    return kvizor::cli::kExitOk;
  }
  for (const Verb& v : kVerbs) {
    if (verb != v.name) continue;
    kvizor::cli::Args args(argv + 2, argv + argc);
    // An exception that leaves a verb ends here as a message and a failure code instead of
    // terminating the process.
    try {
      return v.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kvizor-cli: %s\n", e.what());
      return kvizor::cli::kExitFailure;
    }
  }
  std::fprintf(stderr, "kvizor-cli: unknown verb '%s'\n", verb.c_str());
  PrintHelp(stderr);
  return kvizor::cli::kExitUsage;
}

#pragma once
// Each verb of kvizor-cli gets its arguments after the verb name and returns the process exit code.
// Exit codes: 0 success, 2 damaged or unreadable input, 64 wrong call (usage), 1 other failure.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "document/model.h"

namespace kvizor::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitDamaged = 2;
constexpr int kExitUsage = 64;

using Args = std::vector<std::string>;

int RunPack(const Args& args);
int RunUnpack(const Args& args);
int RunSummary(const Args& args);
int RunGenerate(const Args& args);
int RunServe(const Args& args);
int RunImport(const Args& args);
int RunExport(const Args& args);
int RunPrint(const Args& args);

// The page options of `generate`, which `export --format scorm12` takes as well.
struct PageOptions {
  PageSystem system = PageSystem::RBSystem4;
  bool errors = false, sequential = false, indicator = false, wordwrap = false, kazakh = false;
};
enum class OptionTaken { No, Yes, Bad };
// Takes args[i], and the value after it, when it is a page option (Bad: its value is missing or wrong).
OptionTaken TakePageOption(const Args& args, std::size_t& i, PageOptions& options);
// Sets the document's page options; the script font is the caller's, since it must be set before a load.
void ApplyPageOptions(const PageOptions& options, TestDocument& doc);

// Prints "usage: kvizor-cli <line>" to stderr and returns kExitUsage.
int Usage(const std::string& line);

int RunReport(const Args& args);

// A call of one file and options that each take a value ("FILE --out X --page Y", in any order): false
// for an unknown option, an option without its value, a second file or none.
bool ParseFileAndOptions(const Args& args, std::string& file,
                         std::initializer_list<std::pair<const char*, std::string*>> options);

}  // namespace kvizor::cli

#pragma once
// Each verb of kvizor-cli gets its arguments after the verb name and returns the process exit code.
// Exit codes: 0 success, 2 damaged or unreadable input, 64 wrong call (usage), 1 other failure.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// Prints "usage: kvizor-cli <line>" to stderr and returns kExitUsage.
int Usage(const std::string& line);

int RunReport(const Args& args);

// A call of one file and options that each take a value ("FILE --out X --page Y", in any order): false
// for an unknown option, an option without its value, a second file or none.
bool ParseFileAndOptions(const Args& args, std::string& file,
                         std::initializer_list<std::pair<const char*, std::string*>> options);

}  // namespace kvizor::cli

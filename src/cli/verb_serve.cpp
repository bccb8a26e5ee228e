#include <cstdio>

#include "verbs.h"

namespace kvizor::cli {

int RunServe(const Args&) {
  std::fputs("kvizor-cli: serve is not available in this build\n", stderr);
  return kExitFailure;
}

}  // namespace kvizor::cli

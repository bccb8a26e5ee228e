// Verbs not built yet answer as a wrong call would, so scripts notice.
#include <cstdio>

#include "verbs.h"

namespace kvizor::cli {

int RunGenerate(const Args&) {
  std::fputs("kvizor-cli: generate is not available in this build\n", stderr);
  return kExitFailure;
}

}  // namespace kvizor::cli

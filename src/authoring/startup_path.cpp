/*
 * Takes the first start-up argument as the path; the length test keeps a lone quote from counting
 * as a pair.
 */
#include "authoring/startup_path.h"

namespace kvizor::authoring {

std::string StartupPathOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  const std::string& path = arguments.front();
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
  return path;
}

}  // namespace kvizor::authoring

#pragma once
// Shared fixtures for the document tests: a scratch folder and a reporter that records messages.

#include <filesystem>
#include <string>
#include <vector>

#include "document/picture.h"
#include "document/summary_text.h"

namespace kvizor::testing_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }
  std::string Sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class RecordingReporter : public LoadReporter {
 public:
  void Message(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// A small picture with a recognisable pattern.
RasterImage TestImage(int width, int height, unsigned seed = 1);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace kvizor::testing_support

// libFuzzer target for the loader of project files. The fuzzer writes SummaryTexts, which are packed
// first, so that every input gets past the unpacker into the loader: whatever the text, the loader
// neither crashes nor throws; a test it accepts is written back to a text that loads again and, from
// then on, stays the same on every further load and write; and the pages can be made from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/fonts.h"
#include "document/jpeg.h"
#include "document/model.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "generator/generation.h"

using namespace kvizor;

namespace {

class QuietReporter : public LoadReporter {
 public:
  void Message(const std::string& text) override {
    if (text.empty()) std::abort();
  }
};

const FontCatalog& Fonts() {
  static const FontCatalog fonts({"DejaVu Sans", "Liberation Serif"});
  return fonts;
}

// A project folder whose Images hold a background and a picture named "a", so that inputs naming
// them reach the picture reader too.
std::string g_folder;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
}

std::vector<std::string> Written(const TestDocument& doc) {
  std::vector<std::string> lines;
  if (!WriteSummaryText(doc, Fonts(), {}, lines).ok()) std::abort();
  return lines;
}

// Loads without pictures (none of the written stems exists anywhere).
void LoadOrDie(const std::vector<std::string>& lines, TestDocument& doc) {
  QuietReporter reporter;
  if (!LoadSummaryText(JoinLines(lines), "", doc, Fonts(), reporter).ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvizor-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_folder = pattern;
  std::atexit(RemoveFolder);
  std::filesystem::create_directories(g_folder + "/Images");
  RasterImage image;
  image.width = 3;
  image.height = 2;
  image.rgb.assign(3 * 2 * 3, 200);
  const auto encoded = EncodeJpeg(image);
  if (!encoded.ok()) std::abort();
  for (const char* name : {"/Images/a.jpg", "/Images/fon.jpg"})
    std::ofstream(g_folder + name, std::ios::binary) << encoded.value();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto unpacked = UnpackPackedCode(PackSummaryText(input));
  if (!unpacked || unpacked.value() != input) std::abort();

  TestDocument doc;
  QuietReporter reporter;
  if (!LoadSummaryText(unpacked.value(), g_folder, doc, Fonts(), reporter).ok()) return 0;

  // What the program writes it must read; after one round the text is the program's own and must not
  // drift (the first write may still differ: the pictures, read here, are not found on the reload).
  const std::vector<std::string> first = Written(doc);
  TestDocument second;
  LoadOrDie(first, second);
  const std::vector<std::string> secondLines = Written(second);
  TestDocument third;
  LoadOrDie(secondLines, third);
  if (Written(third) != secondLines) std::abort();

  // The pages of the loaded test, without a folder: texts only, no picture file written.
  doc.ProjectFolder.clear();
  ScriptTexts texts;
  GenerationOptions options;
  options.date = "22.12.2026";
  if (!RunGeneration(doc, Fonts(), texts, options).ok()) std::abort();
  return 0;
}

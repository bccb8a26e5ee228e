// What the save journal costs: a save of a test with pictures, as the program makes it (the old files kept,
// the record written and told of every new file, the record's removal made durable), against the same
// generation run and files written without a journal, in the same run and the same folder. The ratio
// journal / plain is the figure to read; both flush every file they write.

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "bench_main.h"

#include "document/jpeg.h"
#include "document/project_folder.h"
#include "document/save_journal.h"
#include "generator/generation.h"
#include "sample_document.h"

namespace {

using namespace kvizor;
namespace fs = std::filesystem;

// The sample test with a 48 x 36 picture before the first character of every third question line.
TestDocument DocumentWithPictures(int questions, const std::string& folder) {
  TestDocument doc = bench::SampleDocument(questions);
  for (int q = 0; q < questions; q += 3) {
    RasterImage image{48, 36, std::vector<std::uint8_t>(48 * 36 * 3)};
    for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<std::uint8_t>(i * 7 + q * 13);
    const std::string jpeg = EncodeJpeg(image).value();
    TestLine& line = doc.Questions[static_cast<std::size_t>(q)].Lines[0];
    line.Pictures.Set(0, PictureSlot{MakePictureFromJpeg(std::move(image), jpeg), 48, 36});
  }
  doc.NameProject = "Bench";
  doc.ProjectFolder = folder;
  return doc;
}

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "kvizor-save-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    fs::create_directories(path_ + "/Images");
  }
  ~Folder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_Save(benchmark::State& state) {
  static const FontCatalog fonts({"DejaVu Sans"});
  const bool journal = state.range(0) == 1;
  Folder folder;
  TestDocument doc = DocumentWithPictures(static_cast<int>(state.range(1)), folder.path());
  PageGenerationPort port(fonts);
  ScriptTexts texts;
  const std::string base = folder.path() + "/Bench";
  auto save = [&] {
    std::unique_ptr<SaveGuard> guard;
    if (journal) guard = std::move(SaveGuard::Begin(folder.path(), "Bench", {base + ".htm", base + ".qtx"}).value());
    std::vector<std::string> removals;
    port.RunGenerationForSave(doc, texts, {}, removals);
    WriteProjectFiles(base, doc, texts, port);
    if (guard) guard->Keep();
  };
  // A re-save finds every picture on disk already, the usual case; a first save writes them all.
  const bool first = state.range(2) == 1;
  save();
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      fs::remove_all(folder.path() + "/Images");
      fs::create_directories(folder.path() + "/Images");
      state.ResumeTiming();
    }
    save();
  }
  state.SetLabel(std::string(journal ? "journal" : "plain") + (first ? ", first save" : ", re-save"));
}
BENCHMARK(BM_Save)->ArgsProduct({{0, 1}, {300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

KVIZOR_BENCH_MAIN()

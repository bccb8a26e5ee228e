// The picture editor on a whole test: a generated project of 1000 questions (six lines of about 60
// characters each, a picture in every tenth question) is opened, question 1 is laid out, the editor moves
// to question 500, and one line's size is changed there. Each figure is also given as a ratio to the
// loader's time for the same project file, measured in the same run; the layout of longer lines shows
// whether the cost grows with the items and no faster.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "authoring/format_controls.h"
#include "authoring/picture_editor.h"
#include "bench_main.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "sample_document.h"
#include "windows/picture_view.h"
#include "qtgui/qt_glyph_measurer.h"

namespace {

using namespace kvizor;
using namespace kvizor::authoring;

const FontCatalog& Fonts() { return SystemFontCatalog(); }

class NullReporter : public LoadReporter {
 public:
  void Message(const std::string&) override {}
};

class BenchHost : public PictureEditorHost {
 public:
  MainTab CurrentTab() const override { return MainTab::Text; }
  LayoutMarks& Marks() override { return marks; }
  std::optional<int> ScreenWidth() const override { return 1920; }
  void ResizeClientWidth(int) override {}
  void Progress(int, int) override {}
  void ShowMessage(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
  void LineFormatChanged() override {}
  void LineSelected(int) override {}
  void PictureSelected(const PictureSlot&, bool) override {}
  void BackgroundChanged() override {}
  void GeometryChanged() override {}
  LayoutMarks marks;
};

class NullFormatView : public FormatControlsView {
 public:
  void ShowFormat(const FormatControlsState&) override {}
};

RasterImage Pattern(int w, int h) {
  RasterImage r;
  r.width = w;
  r.height = h;
  r.rgb.resize(static_cast<std::size_t>(w * h * 3));
  for (std::size_t i = 0; i < r.rgb.size(); ++i) r.rgb[i] = static_cast<std::uint8_t>(i * 7);
  return r;
}

// The generated project on disk, written once per run.
const std::string& ProjectPath() {
  static const std::string path = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kvizor-layout-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TestDocument doc = bench::SampleDocument(1000);
    for (int q = 0; q < 1000; q += 10) {
      TestLine& line = doc.Questions[static_cast<std::size_t>(q)].Lines[0];
      line.Pictures.Set(3, PictureSlot{MakePicture(Pattern(120, 90)), 120, 90});
    }
    std::vector<std::string> lines;
    if (WriteSummaryText(doc, Fonts(), {folder.string(), {}}, lines)) std::abort();
    const std::string file = (folder / "bench.qtx").string();
    std::ofstream(file, std::ios::binary) << PackSummaryText(JoinLines(lines));
    return file;
  }();
  return path;
}

void RemoveProject() {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(ProjectPath()).parent_path(), ignored);
}

TestDocument& Loaded() {
  static TestDocument doc = [] {
    TestDocument d;
    NullReporter reporter;
    if (!LoadProjectFile(ProjectPath(), d, Fonts(), reporter).ok()) std::abort();
    return d;
  }();
  return doc;
}

void BM_OpenProject(benchmark::State& state) {
  NullReporter reporter;
  for (auto _ : state) {
    TestDocument doc;
    benchmark::DoNotOptimize(LoadProjectFile(ProjectPath(), doc, Fonts(), reporter));
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

// The first layout of a question: nothing of it is laid out yet, and the glyph widths of a new format
// are measured afresh.
void BM_FirstLayoutOfQuestion1(benchmark::State& state) {
  TestDocument& doc = Loaded();
  BenchHost host;
  for (auto _ : state) {
    state.PauseTiming();
    windows::QtGlyphMeasurer measurer;
    PictureEditor editor(doc, Fonts(), measurer, host);
    editor.Resized(633, 301);
    doc.VoprTek = 1;
    state.ResumeTiming();
    host.marks.relayoutAll = true;
    editor.LayoutQuestion(1);
    benchmark::DoNotOptimize(editor.ContentHeight());
  }
}
BENCHMARK(BM_FirstLayoutOfQuestion1)->Unit(benchmark::kMicrosecond);

// Moving from question 1 to question 500 on the "Текст" tab: the old question is hidden, the new one
// is laid out and shown.
void BM_MoveToQuestion500(benchmark::State& state) {
  TestDocument& doc = Loaded();
  BenchHost host;
  windows::QtGlyphMeasurer measurer;
  PictureEditor editor(doc, Fonts(), measurer, host);
  editor.Resized(633, 301);
  for (auto _ : state) {
    state.PauseTiming();
    doc.VoprTek = 1;
    host.marks.relayoutAll = true;
    editor.LayoutQuestion(1);
    state.ResumeTiming();
    doc.VoprTek = 500;
    host.marks.relayoutAll = true;
    editor.LayoutQuestion(500);
    editor.HideQuestionItems(1);
  }
}
BENCHMARK(BM_MoveToQuestion500)->Unit(benchmark::kMicrosecond);

// One size step on the selected line of question 500: stored, that line re-flowed, the others moved,
// and kept as an undo step.
void BM_SizeChangeOnQuestion500(benchmark::State& state) {
  TestDocument& doc = Loaded();
  BenchHost host;
  windows::QtGlyphMeasurer measurer;
  PictureEditor editor(doc, Fonts(), measurer, host);
  CommandHistory history;
  NullFormatView view;
  FormatControls controls(doc, Fonts(), editor, view, &history);
  editor.Resized(633, 301);
  doc.VoprTek = 500;
  doc.SelectedLine = 2;
  host.marks.relayoutAll = true;
  editor.LayoutQuestion(500);
  controls.LoadLineFormat();
  bool up = true;
  for (auto _ : state) {
    controls.UpDownClicked(up);
    up = !up;
  }
}
BENCHMARK(BM_SizeChangeOnQuestion500)->Unit(benchmark::kMicrosecond);

// Painting question 500 as the window shows it, once laid out: what each repaint costs.
void BM_PaintQuestion500(benchmark::State& state) {
  TestDocument& doc = Loaded();
  BenchHost host;
  windows::QtGlyphMeasurer measurer;
  PictureEditor editor(doc, Fonts(), measurer, host);
  editor.Resized(633, 301);
  doc.VoprTek = 500;
  host.marks.relayoutAll = true;
  editor.LayoutQuestion(500);
  windows::PictureView view(doc, Fonts());
  view.setEditor(&editor);
  view.resize(633, 301);
  QImage target(633, 301, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    view.render(&painter);
  }
}
BENCHMARK(BM_PaintQuestion500)->Unit(benchmark::kMicrosecond);

// One line of n characters, laid out from scratch: the time per item should stay flat as n grows.
void BM_LayoutLineOfLength(benchmark::State& state) {
  TestDocument doc;
  TestLine& line = doc.Questions[0].Lines[0];
  std::mt19937 rng(3);
  line.Text = bench::SampleLine(rng, static_cast<std::size_t>(state.range(0)));
  line.Pictures.assign(line.Text.size());
  BenchHost host;
  windows::QtGlyphMeasurer measurer;
  PictureEditor editor(doc, Fonts(), measurer, host);
  editor.Resized(633, 301);
  for (auto _ : state) benchmark::DoNotOptimize(editor.LayoutLine(0, 0, 0));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * line.Text.size()));
}
BENCHMARK(BM_LayoutLineOfLength)->Arg(60)->Arg(600)->Arg(6000)->Unit(benchmark::kMicrosecond);

// Collects each benchmark's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() * Multiplier(r.time_unit);
  }
  static double Multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& s = reporter.seconds;
  auto it = s.find("BM_OpenProject");
  if (it != s.end() && it->second > 0) {
    const double open = it->second;
    std::printf("\nRatios to opening the project file (%.2f ms):\n", open * 1e3);
    for (const auto& [name, t] : s)
      if (name != "BM_OpenProject") std::printf("  %-36s %8.4f  (%.3f ms; one frame is 16 ms)\n", name.c_str(), t / open, t * 1e3);
  }
  auto shortLine = s.find("BM_LayoutLineOfLength/60"), longLine = s.find("BM_LayoutLineOfLength/6000");
  if (shortLine != s.end() && longLine != s.end())
    std::printf("Line of 6000 characters against 60: %.1f times the time for 100 times the items\n",
                longLine->second / shortLine->second);
  benchmark::Shutdown();
  RemoveProject();
  return 0;
}

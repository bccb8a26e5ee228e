// One keystroke in the question editor: the tracked change of a line field with its slots and its undo
// step, without the layout that follows it. A test of 1000 questions must type as fast as one of 10.

#include <string>

#include <benchmark/benchmark.h>

#include "authoring/command_history.h"
#include "authoring/question_editor.h"
#include "authoring/window_seams.h"
#include "bench_main.h"
#include "sample_document.h"

namespace kvizor::bench {
namespace {

class StripStandIn : public authoring::MainWindowServices {
 public:
  authoring::LayoutMarks marks;
  authoring::LayoutMarks& Marks() override { return marks; }
  authoring::MainTab CurrentTab() const override { return authoring::MainTab::Data; }
  QuestionKind KindButton() const override { return QuestionKind::SingleChoice; }
  void SelectKindButton(QuestionKind) override {}
  void SetProgress(int, int) override {}
  void SetStatusText(const std::string&) override {}
  void SetCaption(const std::string&) override {}
  bool Closing() const override { return false; }
  void VariantsChanged(bool) override {}
};

// Types a letter into the middle of the answer line and takes it back with Backspace, in a question in
// the middle of the test; the caret moves now and then, so the history holds steps of a few keys each.
void BM_Keystroke(benchmark::State& state) {
  TestDocument doc = SampleDocument(static_cast<int>(state.range(0)));
  doc.VoprTek = doc.VoprMax / 2 + 1;
  // A few pictures in the line, as a laid-out question has.
  TestLine& line = doc.Current().Lines[2];
  for (std::size_t i = 0; i < line.Text.size(); i += 9) line.Pictures.Set(i, PictureSlot{nullptr, 40, 30});
  authoring::CommandHistory history;
  StripStandIn strip;
  authoring::QuestionEditor editor(doc, history, strip);
  editor.RaiseQuestionFields();

  const std::string base = line.Text;
  const std::size_t caret = base.size() / 2;
  std::string typed = base;
  typed.insert(caret, 1, 'x');
  long keys = 0;
  for (auto _ : state) {
    editor.EditAllKeyDown(2, authoring::EditorKey::Other, caret, false);
    editor.EditAllChange(2, typed, caret + 1);
    editor.EditAllKeyDown(2, authoring::EditorKey::Other, caret + 1, false);
    editor.EditAllChange(2, base, caret);
    if (++keys % 16 == 0) history.Seal();
  }
  benchmark::DoNotOptimize(line.Pictures.size());
  state.SetItemsProcessed(2 * state.iterations());  // keys
}
BENCHMARK(BM_Keystroke)->Arg(10)->Arg(1000);

}  // namespace
}  // namespace kvizor::bench

KVIZOR_BENCH_MAIN()

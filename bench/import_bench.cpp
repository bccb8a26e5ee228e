// Cost of importing question files that are built to be expensive, against a plain file of the same kind,
// at two sizes each: every import should grow linearly with its input (time per input byte about the same at
// both sizes). The files are those that once took gigabytes or minutes: one picture referred to thousands of
// times, an entity referenced thousands of times, one element with tens of thousands of attributes.
#include <benchmark/benchmark.h>

#include <string>

#include "document/jpeg.h"
#include "interchange/import_support.h"
#include "interchange/question_import.h"

namespace {

using namespace kvizor;
using namespace kvizor::interchange;

std::string Quiz(const std::string& questions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + questions + "</quiz>\n";
}

std::string PlainQuestions(int count) {
  std::string q;
  for (int i = 0; i < count; ++i)
    q += "<question type=\"multichoice\"><name><text>Q" + std::to_string(i) +
         "</text></name><questiontext format=\"html\"><text><![CDATA[<p>Сколько будет " + std::to_string(i) +
         " + 1?</p>]]></text></questiontext><answer fraction=\"100\"><text>да</text></answer>"
         "<answer fraction=\"0\"><text>нет</text></answer></question>\n";
  return Quiz(q);
}

// One question whose text refers `references` times to the one 320 x 240 picture embedded beside it.
std::string PictureReferences(int references) {
  RasterImage image;
  image.width = 320;
  image.height = 240;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<std::uint8_t>(i * 7);
  const std::string jpeg64 = EncodeBase64(EncodeJpeg(image).value());
  std::string text;
  for (int i = 0; i < references; ++i) text += "<img src=\"@@PLUGINFILE@@/p.jpg\">" + std::to_string(i) + " ";
  return Quiz("<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[" + text +
              "]]></text><file name=\"p.jpg\" encoding=\"base64\">" + jpeg64 +
              "</file></questiontext><answer fraction=\"100\"><text>a</text></answer>"
              "<answer fraction=\"0\"><text>b</text></answer></question>\n");
}

std::string EntityReferences(int references) {
  std::string refs;
  for (int i = 0; i < references; ++i) refs += "&e;";
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY e \"" + std::string(1000, 'x') +
         "\">]>\n<quiz><question type=\"shortanswer\"><questiontext><text>" + refs +
         "</text></questiontext><answer fraction=\"100\"><text>a</text></answer></question></quiz>\n";
}

std::string CrowdedElement(int attributes) {
  std::string tag = "<name";
  for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
  return Quiz("<question type=\"essay\">" + tag + "/></question>\n");
}

void Run(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    auto parsed = ParseMoodleXml(file);
    benchmark::DoNotOptimize(parsed.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["input_KB"] = static_cast<double>(file.size()) / 1024;
}

void BM_PlainQuestions(benchmark::State& state) { Run(state, PlainQuestions(static_cast<int>(state.range(0)))); }
void BM_PictureReferences(benchmark::State& state) {
  Run(state, PictureReferences(static_cast<int>(state.range(0))));
}
void BM_EntityReferences(benchmark::State& state) { Run(state, EntityReferences(static_cast<int>(state.range(0)))); }
void BM_CrowdedElement(benchmark::State& state) { Run(state, CrowdedElement(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_PlainQuestions)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureReferences)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityReferences)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedElement)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

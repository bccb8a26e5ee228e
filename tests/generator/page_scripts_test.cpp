// A project file edited by hand must never break a page: a field that must be a number and is not one is a
// damaged file, a number outside the usual values is kept or handled, and whatever stored text reaches a
// script literal or a style is escaped there. Every page below is checked by parsing its scripts in node,
// as a browser finds them (the JScript element cut where HTML ends it, the VBScript blocks and handlers
// through the stand-in layer's parser).

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "document/cp1251.h"
#include "document/summary_text.h"
#include "generator/dynamic_page.h"
#include "generator/vbscript_page.h"

namespace kvizor {
namespace {

const PageSystem kAllSystems[] = {PageSystem::RBSystem4, PageSystem::RBSystem3, PageSystem::RBSystem1,
                                  PageSystem::RBSystem2};

std::vector<std::string> PageOf(TestDocument doc, PageSystem system, const FontCatalog& fonts) {
  doc.Output.System = system;
  doc.Output.CBError = true;
  doc.Output.CBIndicator = true;
  if (system == PageSystem::RBSystem1 || system == PageSystem::RBSystem2) return WriteVbScriptPage(doc, fonts);
  return WriteDynamicPage(doc, fonts, "22.12.2026");
}

// Parses every page in one node run; the problem of each broken page by its label.
class NodeCheck {
 public:
  NodeCheck() {
    char pattern[] = "/tmp/kvizor-page-scripts-XXXXXX";
    folder_ = ::mkdtemp(pattern) ? pattern : "";
  }
  ~NodeCheck() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  void Add(const std::string& label, const std::vector<std::string>& lines) {
    const std::string path = folder_ + "/page" + std::to_string(labels_.size()) + ".htm";
    std::ofstream out(path, std::ios::binary);
    out << JoinLines(lines);
    labels_[path] = label;
  }

  // Checks every page added since the last run; fails the test for each broken one.
  void ExpectAllParse() {
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(std::system("command -v node >/dev/null 2>&1"), 0) << "node is missing (scripts/install-deps.sh)";
    std::string command = std::string("node '") + KVIZOR_PAGE_CHECK_JS + "' '" + KVIZOR_LAYER_JS + "'";
    for (const auto& [path, label] : labels_) command += " '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::size_t checked = 0;
    std::size_t pos = 0;
    while (pos < output.size()) {
      std::size_t end = output.find('\n', pos);
      if (end == std::string::npos) end = output.size();
      const std::string line = output.substr(pos, end - pos);
      pos = end + 1;
      if (line.rfind("ok ", 0) == 0) {
        ++checked;
        continue;
      }
      ++checked;
      const std::size_t colon = line.find(':');
      const std::string path = line.substr(7, colon - 7);
      ADD_FAILURE() << labels_[path] << " -> " << line.substr(colon + 2);
    }
    EXPECT_EQ(checked, labels_.size()) << output;
    labels_.clear();
  }

 private:
  std::string folder_;
  std::map<std::string, std::string> labels_;
};

// A small test of every kind as the program itself writes it: single choice with a picture entry, multiple
// choice, typed answer. Line numbers below are 1-based, as the file's fields are counted.
std::vector<std::string> WellFormedSummary() {
  TestDocument doc;
  doc.Phrases.Zagolovok = Win("Тема");
  auto add = [&](const std::string& correct, const std::string& text, std::vector<std::string> answers) {
    if (doc.VoprMax > 0) AppendQuestion(doc);
    Question& q = doc.Questions.back();
    q.VoprNomPravOtv = Win(correct);
    q.VoprKolVariant = static_cast<int>(answers.size());
    q.Lines[0].Text = Win(text);
    for (std::size_t k = 0; k < answers.size(); ++k) q.Lines[k + 1].Text = Win(answers[k]);
    for (TestLine& line : q.Lines) NormalizeLine(line);
    doc.VoprMax += 1;
    doc.VoprTek = doc.VoprMax;
  };
  add("2", "Один? ", {"Да ", "Нет "});
  add("10100", "Несколько ", {"а ", "б ", "в "});
  add("строка", "Столица? ", {"Астана ", "Алма-Ата "});
  std::vector<std::string> lines;
  EXPECT_FALSE(WriteSummaryText(doc, FontCatalog(), {}, lines));
  return lines;
}

constexpr int kBlock1 = 19;  // first line of question 1's block
constexpr int kLine0 = kBlock1 + 2;  // question 1's question line block

struct Loaded {
  bool ok;
  TestDocument doc;
  std::vector<std::string> messages;
};

class Recorder : public LoadReporter {
 public:
  void Message(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

Loaded Load(const std::vector<std::string>& lines, const FontCatalog& fonts) {
  Loaded result{false, TestDocument(), {}};
  Recorder recorder;
  result.ok = LoadSummaryText(JoinLines(lines), "", result.doc, fonts, recorder).ok();
  result.messages = recorder.messages;
  return result;
}

TEST(HandEditedFile, ANumberFieldThatIsNoNumberIsADamagedFile) {
  struct Case {
    const char* field;
    int line;
    const char* value;
  };
  const Case cases[] = {
      {"question count", 2, "3'"},
      {"background colour", 9, "1 2.00"},
      {"P12", 10, "25%"},
      {"P23", 11, "+45"},
      {"P34", 12, "-65"},
      {"P45", 13, "0x55"},
      {"answer count", kBlock1, " 2"},
      {"style", kLine0, "1'"},
      {"alignment", kLine0 + 1, "1\""},
      {"size", kLine0 + 3, "10'"},
      {"colour", kLine0 + 4, "99999999999"},
      {"picture width", kLine0 + 6, "I_0_0_0.4e1.30.//////"},
      {"picture height", kLine0 + 6, "I_0_0_0.40.-0.//////"},
      {"answer line size", kLine0 + 7 + 3, ""},
      {"answer line colour", kLine0 + 7 + 4, "\xB9"},
  };
  const FontCatalog fonts;
  NodeCheck check;
  for (const Case& c : cases) {
    std::vector<std::string> lines = WellFormedSummary();
    lines[static_cast<std::size_t>(c.line - 1)] = c.value;
    const Loaded loaded = Load(lines, fonts);
    EXPECT_FALSE(loaded.ok) << c.field;
    ASSERT_FALSE(loaded.messages.empty()) << c.field;
    EXPECT_EQ(loaded.messages.back(), DamagedFileMessage()) << c.field;
    // Nothing of the file is kept.
    EXPECT_EQ(loaded.doc.VoprMax, 0) << c.field;
    EXPECT_TRUE(loaded.doc.Phrases.Zagolovok.empty()) << c.field;
    for (PageSystem system : kAllSystems) check.Add(c.field, PageOf(loaded.doc, system, fonts));
  }
  check.ExpectAllParse();
}

TEST(HandEditedFile, NumbersOutsideTheUsualValuesAreKeptOrHandled) {
  struct Case {
    const char* field;
    int line;
    const char* value;
  };
  const Case cases[] = {
      {"size 11", kLine0 + 3, "11"},
      {"size at the int limit", kLine0 + 3, "2147483647"},
      {"size with leading zeros", kLine0 + 3, "0012"},
      {"colour 99", kLine0 + 4, "99"},
      {"alignment 7", kLine0 + 1, "7"},
      {"style 9", kLine0, "9"},
      {"background colour 40", 9, "40.00"},
      {"grade boundary past 100", 13, "250"},
      {"a font that is not installed", kLine0 + 2, "No Such Font"},
      {"multiple-choice marks that are no marks", kBlock1 + 44 + 1, "1x0?1"},
      {"a correct answer of no kind", kBlock1 + 1, "12"},
  };
  const FontCatalog fonts;
  NodeCheck check;
  for (const Case& c : cases) {
    std::vector<std::string> lines = WellFormedSummary();
    lines[static_cast<std::size_t>(c.line - 1)] = c.value;
    const Loaded loaded = Load(lines, fonts);
    ASSERT_TRUE(loaded.ok) << c.field;
    for (PageSystem system : kAllSystems) check.Add(c.field, PageOf(loaded.doc, system, fonts));
  }
  check.ExpectAllParse();

  // The values themselves, as the pages write them.
  auto loadWith = [&](int line, const char* value) {
    std::vector<std::string> lines = WellFormedSummary();
    lines[static_cast<std::size_t>(line - 1)] = value;
    return Load(lines, fonts);
  };
  EXPECT_EQ(loadWith(kLine0 + 3, "11").doc.Questions[0].Lines[0].Format.Razmer, "11");
  EXPECT_EQ(loadWith(kLine0 + 3, "07").doc.Questions[0].Lines[0].Format.Razmer, "7");
  EXPECT_EQ(loadWith(kLine0 + 3, "0012").doc.Questions[0].Lines[0].Format.Razmer, "12");
  EXPECT_EQ(loadWith(kLine0 + 4, "99").doc.Questions[0].Lines[0].Format.ColorShrift, 99);
  const Loaded odd = loadWith(kLine0 + 1, "7");
  const std::string vbs = JoinLines(PageOf(odd.doc, PageSystem::RBSystem1, fonts));
  EXPECT_NE(vbs.find("<p align=\"\">"), std::string::npos);
  const Loaded font = loadWith(kLine0 + 2, "No Such Font");
  EXPECT_EQ(font.doc.Questions[0].Lines[0].Format.Shrift, 0);
  EXPECT_EQ(font.messages, std::vector<std::string>{MissingFontMessage("No Such Font")});
}

// Stored texts and names that a hand-edited file or an odd machine can hold, each in every place it reaches.
TEST(HandEditedFile, NoStoredTextBreaksAPageScript) {
  const std::string hostile[] = {
      R"(it's "q" \ \' \")",
      "</script><script>x=1</script>",
      "<!-- <script> -->",
      "</SCRIPT >",
      "a\rb",
      "&quot;&amp;quot; & &#34;",
      "\\",
      "'",
  };
  // A font installed under a name with quotes, chosen in a line: its name reaches every style.
  const FontCatalog fonts({"Font\"With'Quotes\\;}</style>"});
  NodeCheck check;
  for (const std::string& text : hostile) {
    std::vector<std::string> lines = WellFormedSummary();
    for (int phrase = 3; phrase <= 7; ++phrase) lines[static_cast<std::size_t>(phrase - 1)] = text;
    for (int grade = 14; grade <= 18; ++grade) lines[static_cast<std::size_t>(grade - 1)] = text;
    for (int q = 0; q < 3; ++q)
      for (int k = 0; k < 6; ++k) {
        const std::size_t block = static_cast<std::size_t>(kBlock1 - 1 + 44 * q + 2 + 7 * k);
        lines[block + 2] = fonts.Installed()[0];
        if (!lines[block + 5].empty()) {
          lines[block + 5] = text + " ";
          lines[block + 6] = std::string(lines[block + 5].size(), '/');
        }
      }
    const Loaded loaded = Load(lines, fonts);
    ASSERT_TRUE(loaded.ok) << text;
    ASSERT_EQ(loaded.doc.Questions[0].Lines[0].Format.Shrift, kFixedFontCount) << text;
    for (PageSystem system : kAllSystems) check.Add(text, PageOf(loaded.doc, system, fonts));

    // Values that never came through the loader: a size text set by a caller.
    TestDocument direct = loaded.doc;
    for (Question& q : direct.Questions)
      for (TestLine& line : q.Lines) line.Format.Razmer = text;
    for (PageSystem system : kAllSystems) check.Add("size " + text, PageOf(direct, system, fonts));
  }
  check.ExpectAllParse();
}

}  // namespace
}  // namespace kvizor

// A line long enough that the page writer makes its markup safe piece by piece: a "</script" standing at
// any place around a piece's end is made harmless exactly as in a short line.

#include <string>

#include <gtest/gtest.h>

#include "generator/dynamic_page.h"

namespace kvizor {
namespace {

TEST(LongLinePage, AScriptEndTagIsMadeHarmlessWhereverItStands) {
  TestDocument doc;
  doc.Output.System = PageSystem::RBSystem3;  // user text as typed, so the "<" reaches the literal
  constexpr int kQuestions = 12;               // 72 lines, each with the tag one place further on
  constexpr std::size_t kAround = (1u << 16) - 40;
  for (int q = 0; q < kQuestions; ++q) {
    if (q > 0) AppendQuestion(doc);
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const std::size_t at = kAround + static_cast<std::size_t>(q * kLinesPerQuestion + k);
      TestLine& line = doc.Questions.back().Lines[static_cast<std::size_t>(k)];
      line.Text = std::string(at, 'a') + "</script>Z" + std::to_string(q) + "_" + std::to_string(k) +
                  std::string(100, 'b') + " ";
      line.Pictures.assign(line.Text.size());
    }
    doc.Questions.back().VoprKolVariant = 5;
  }
  doc.VoprMax = doc.VoprTek = kQuestions;
  std::size_t harmless = 0;
  for (const std::string& line : WriteDynamicPage(doc, FontCatalog{}, "22.12.2026")) {
    EXPECT_EQ(line.find("</script>Z"), std::string::npos) << line.substr(0, 40);
    for (auto at = line.find("<\\/script>Z"); at != std::string::npos; at = line.find("<\\/script>Z", at + 1))
      ++harmless;
  }
  EXPECT_EQ(harmless, static_cast<std::size_t>(kQuestions * kLinesPerQuestion));
}

}  // namespace
}  // namespace kvizor

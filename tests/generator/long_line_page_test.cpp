// A line long enough that the page writer makes its markup safe piece by piece: a "</script" standing at
// any place around a piece's end is made harmless exactly as in a short line.

#include <algorithm>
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

// Collects what a sink is handed, and how much of it at most in one piece.
class CollectingSink : public PageSink {
 public:
  void Append(std::string_view bytes) override {
    text += bytes;
    largestPiece = std::max(largestPiece, bytes.size());
  }
  void EndLine() override { text += "\r\n"; }
  std::string text;
  std::size_t largestPiece = 0;
};

TEST(LongLinePage, APageHandedOutAsItIsMadeIsTheSameBytesInPieces) {
  // Two long lines with pictures and the tag around a piece's end, in both systems.
  TestDocument doc;
  AppendQuestion(doc);
  doc.VoprMax = doc.VoprTek = 2;
  for (int q = 0; q < 2; ++q) {
    Question& question = doc.Questions[static_cast<std::size_t>(q)];
    question.VoprKolVariant = 2;
    for (int k = 0; k < 3; ++k) {
      TestLine& line = question.Lines[static_cast<std::size_t>(k)];
      line.Text = std::string((1u << 18) + 7 * k, static_cast<char>(0xE0 + k)) + "</script>" + std::string(300000, 'q') + " ";
      line.Pictures.assign(line.Text.size());
      for (std::size_t at : {std::size_t(0), std::size_t(70000), line.Text.size() - 1})
        line.Pictures.Set(at, PictureSlot{MakePicture(RasterImage{1, 1, {1, 2, 3}}), 5, 6});
    }
  }
  for (PageSystem system : {PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    SCOPED_TRACE(static_cast<int>(system));
    doc.Output.System = system;
    std::string whole;
    for (const std::string& line : WriteDynamicPage(doc, FontCatalog{}, "22.12.2026")) whole += line + "\r\n";
    CollectingSink sink;
    WriteDynamicPage(doc, FontCatalog{}, "22.12.2026", {}, sink);
    EXPECT_TRUE(sink.text == whole) << sink.text.size() << " against " << whole.size();
    EXPECT_LT(sink.largestPiece, std::size_t(1) << 18);
  }
}

}  // namespace
}  // namespace kvizor

#include "browser/web_server_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/layer.h"
#include "browser/results_layer.h"

namespace kvizor::browser {
namespace {

std::string NameIn(const std::string& versionedPath) { return versionedPath.substr(versionedPath.rfind('/') + 1); }

TEST(PageForWebServer, WritesTheServedElementsIntoThePageWithRelativeScripts) {
  const std::string viewport(kViewportElement);
  const std::string layer = "<script src=\"kvizor-scripts/" + NameIn(LayerPath()) + "\"></script>\r\n";
  const std::string results = "<script src=\"kvizor-scripts/" + NameIn(ResultsLayerPath()) +
                              "\" data-result-url=\"/.kvizor/result\"></script>\r\n";
  const std::string charset = "<meta charset=\"windows-1251\">\r\n";
  const std::string declared = "<meta http-equiv=\"Content-Type\" Content=\"text/html; charset=Windows-1251\">\r\n";
  struct Case {
    std::string page;
    std::string journal;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // A page that names no charset gets one before anything else, within what browsers pre-scan.
      {"<html>\r\n<head>\r\n<title>x</title>", "", "<html>\r\n<head>\r\n" + charset + viewport + layer + "<title>x</title>"},
      // The dynamic pages declare their own, which stays the only one.
      {"<html>\r\n<head>\r\n" + declared, "/.kvizor/result",
       "<html>\r\n<head>\r\n" + viewport + layer + results + declared},
      // A page made for a server already, or with no head line, is left as it is.
      {"<html>\r\n<head>\r\n" + charset + viewport + layer, "", std::nullopt},
      {"<html><body>", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PageForWebServer(c.page, {c.journal}), c.expected) << c.page;
  EXPECT_TRUE(CarriesWebServerScripts(*PageForWebServer(cases[0].page, {})));
  EXPECT_FALSE(CarriesWebServerScripts(cases[0].page));

  // The scripts the pages load are the ones written beside them, the reporter only with a journal.
  EXPECT_EQ(WebServerScripts({}).size(), 1u);
  const auto both = WebServerScripts({"https://school.example/.kvizor/result"});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].name, NameIn(LayerPath()));
  EXPECT_EQ(both[0].body, LayerSource());
  EXPECT_EQ(both[1].name, NameIn(ResultsLayerPath()));
  // The reporter's Cyrillic as escapes, the same script for JavaScript.
  EXPECT_NE(ResultsLayerSource().find("\xD0\x9D\xD0\xB0\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C"), std::string_view::npos);  // "Начать"
  EXPECT_NE(both[1].body.find("\\u041D\\u0430\\u0447\\u0430\\u0442\\u044C"), std::string::npos);
  EXPECT_TRUE(std::all_of(both[1].body.begin(), both[1].body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(IsJournalUrl, TakesAbsolutePathsAndWebUrlsThatStayInsideTheirAttribute) {
  for (const char* good : {"/.kvizor/result", "/tests/.kvizor/result", "http://10.0.0.5:8080/.kvizor/result",
                           "https://school.example/k/result?x=1"}) {
    EXPECT_TRUE(IsJournalUrl(good)) << good;
  }
  for (const char* bad : {"", "/", "relative/result", "//other.example/result", "javascript:alert(1)",
                          "/a\"onload=\"x", "/a b", "/a<b", "ftp://x/y", "/\xD0\xB0"}) {
    EXPECT_FALSE(IsJournalUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace kvizor::browser

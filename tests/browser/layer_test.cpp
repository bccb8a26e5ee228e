#include "browser/layer.h"

#include <gtest/gtest.h>

#include <string>

namespace kvizor::browser {
namespace {

TEST(LayerSource, IsAsciiJavaScriptThatInstallsItself) {
  // The layer lands inside Windows-1251 pages: one byte outside ASCII would be read as another letter.
  const std::string_view source = LayerSource();
  ASSERT_GT(source.size(), 1000u);
  for (unsigned char c : source) ASSERT_LT(c, 0x80) << "non-ASCII byte in the layer";
  EXPECT_NE(source.find("swapNode"), std::string_view::npos);
  // Inside the script element that carries it, these would end the element or change how it is read.
  for (std::string_view marker : {"</script", "<!--", "-->"}) EXPECT_EQ(source.find(marker), std::string_view::npos) << marker;
  EXPECT_EQ(LayerScriptElement(), "<script>" + std::string(source) + "</script>\r\n");
}

TEST(InjectLayer, PutsTheElementRightAfterTheHeadLine) {
  const std::string& e = LayerScriptElement();
  struct Case {
    std::string page;
    std::string expected;
  };
  const Case cases[] = {
      // The program's own pages: CR LF lines, "<head>" on the third.
      {"<html>\r\n\r\n<head>\r\n  <script LANGUAGE=\"VBScript\">\r\n",
       "<html>\r\n\r\n<head>\r\n" + e + "  <script LANGUAGE=\"VBScript\">\r\n"},
      {"<html>\n<head>\n<title>x</title>", "<html>\n<head>\n" + e + "<title>x</title>"},
      {"<HTML>\r\n<HEAD>\r\n", "<HTML>\r\n<HEAD>\r\n" + e},
      // Only the first "<head>" line counts.
      {"<head>\r\n<head>\r\n", "<head>\r\n" + e + "<head>\r\n"},
      // A page that ends on its "<head>" line still gets a whole line before the element.
      {"<html>\r\n<head>", "<html>\r\n<head>\r\n" + e},
  };
  for (const Case& c : cases) EXPECT_EQ(InjectLayer(c.page), c.expected) << c.page;
}

TEST(InjectLayer, LeavesPagesWithoutAHeadLineAlone) {
  for (const std::string& page : {std::string(), std::string("<html><head><title>x</title></head>"),
                                 std::string("  <head>\r\n"), std::string("<head> \r\n"),
                                 std::string("<header>\r\n"), std::string("\x80\xff<p>", 5)}) {
    EXPECT_EQ(InjectLayer(page), page) << page;
  }
}

TEST(LayerPath, ReservedVersionedAndReferencedByAShortElement) {
  const std::string& path = LayerPath();
  // Lower case: the server compares it with the lower-cased requested name.
  ASSERT_EQ(path.size(), std::string("/.kvizor/ie5-layer-01234567.js").size()) << path;
  EXPECT_EQ(path.substr(0, 19), "/.kvizor/ie5-layer-");
  EXPECT_EQ(path.find_first_not_of("0123456789abcdef", 19), path.size() - 3);
  EXPECT_EQ(LayerReferenceElement(), "<script src=\"" + path + "\"></script>\r\n");
  EXPECT_EQ(LayerInsertOffset("<html>\r\n<head>\r\n<title>"), 16u);
  EXPECT_EQ(LayerInsertOffset("<html>\r\n<head>"), 14u);
  EXPECT_EQ(LayerInsertOffset("<html><head>"), std::nullopt);
}

TEST(IsInternetExplorer, KnowsItByMsieOrTrident) {
  EXPECT_TRUE(IsInternetExplorer("Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)"));
  EXPECT_TRUE(IsInternetExplorer("Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko"));
  EXPECT_FALSE(IsInternetExplorer("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/156.0 Safari/537.36"));
  EXPECT_FALSE(IsInternetExplorer("Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"));
  EXPECT_FALSE(IsInternetExplorer(""));
}

}  // namespace
}  // namespace kvizor::browser

// The SCORM package read back the way a learning platform reads it: unpacked by Debian's unzip, its
// manifest parsed, its files compared with what the page loads.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "cli/cli_run.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/fonts.h"
#include "document/jpeg.h"
#include "document/packed_code.h"
#include "generator/generation.h"
#include "interchange/scorm_package.h"
#include "interchange/zip_writer.h"
#include "test_support.h"

namespace kvizor::interchange {
namespace {

using testing_support::Quote;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::TestImage;
using testing_support::WriteFile;

const FontCatalog kFonts({"DejaVu Sans"});
// A fixed time goes into every archive built here, so no test depends on the clock.
constexpr std::time_t kSomeTime = 1700000000;

// exitCode is -1 when the command did not exit by itself, for example when a signal ended it, so a
// check against 0 or 64 fails then too.
struct Shell {
  int exitCode;
  std::string out;
};
// Runs the command through the shell, drops its error stream and reads standard output to the end
// before pclose gives the status. The output is appended by the count fread returns, not as a C
// string, so zero bytes inside a JPEG survive and a member can be compared byte for byte.
Shell RunShell(const std::string& command) {
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The names in an archive as unzip lists them, in their order.
std::vector<std::string> Names(const std::string& zip) {
  // -Z1 prints bare names, one to a line, with no header or totals to strip.
  const Shell r = RunShell("unzip -Z1 " + Quote(zip));
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> names;
  std::size_t start = 0;
  // Each name ends at its line feed: "a\nb\n" gives "a" and "b". Text after the last line feed
  // would be dropped, and empty output gives an empty list.
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(r.out.substr(start, end - start));
  return names;
}
// Unpacks one member to standard output with -p, which adds no banner or file name, so the result
// is the member's exact bytes. A missing member fails the test with its name and yields what
// little was printed.
std::string Member(const std::string& zip, const std::string& name) {
  const Shell r = RunShell("unzip -p " + Quote(zip) + " " + Quote(name));
  EXPECT_EQ(r.exitCode, 0) << name;
  return r.out;
}

// The picture carries both the decoded pixels and the JPEG bytes they came from. The package test
// later compares those bytes with the files in the archive.
PicturePtr JpegPicture(int w, int h, unsigned seed) {
  auto bytes = EncodeJpeg(TestImage(w, h, seed));
  return MakePictureFromJpeg(DecodeJpeg(bytes.value()).value(), bytes.value());
}

// A question with its correct-answer text, its question line and its answer lines.
Question MakeQuestion(const std::string& right, const std::vector<std::string>& lines) {
  Question q = NewQuestion(ScriptFontMode::Russian);
  q.VoprNomPravOtv = Win(right);
  // The first string is the question and the rest are answers, so the count is one less than the
  // lines: three strings make 2 answers.
  q.VoprKolVariant = static_cast<int>(lines.size()) - 1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TestLine& line = q.Lines[k];
    line.Text = Win(lines[k]);
    // The picture slots follow the length of the converted text, so the text has to be set first.
    // A slot's index is then a position in that text, which is how the sample below places its
    // pictures.
    line.Pictures.assign(line.Text.size());
  }
  return q;
}

// Three questions, a picture in a question line and one in an answer, a background; the project's name
// is Cyrillic and variants are on, so the picture names are Cyrillic too.
TestDocument SampleTest() {
  TestDocument doc;
  Question q1 = MakeQuestion("2", {"Что на рисунке? ", "Кот ", "Дом "});
  // Slot 4 is the fifth character, the "н" of "на", so the picture stands inside the line and not
  // at its edge.
  q1.Lines[0].Pictures.Set(4, PictureSlot{JpegPicture(6, 4, 1), 60, 40});
  q1.Lines[2].Pictures.Set(0, PictureSlot{JpegPicture(3, 3, 2), 30, 30});
  const Question q2 = MakeQuestion("10100", {"Отметьте: ", "a ", "b ", "c "});
  const Question q3 = MakeQuestion("строка", {"Столица? ", "Москва "});
  doc.Questions = {q1, q2, q3};
  doc.VoprMax = 3;
  // The angle brackets, quotes and ampersand would break the manifest or change the title if they
  // were written into the XML unescaped.
  doc.Phrases.Zagolovok = Win("Тест <по> \"истории\" & праву");
  doc.NameProject = Win("История");
  doc.CBVariant = true;
  doc.Background.PicturePresent = true;
  doc.Background.Picture = JpegPicture(8, 8, 3);
  return doc;
}

// What the checks need from the manifest. The counters show that an element occurs exactly once;
// the strings keep the last value met, so they are meaningful only together with those counts. The
// files stay in document order.
struct Manifest {
  std::string schema, version, organizationTitle, itemTitle, scormType, href;
  int organizations = 0, items = 0, resources = 0;
  std::vector<std::string> files;
};

// libxml2 returns an allocated copy that the caller must free, or null, which becomes an empty
// string here.
std::string Text(xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}
// With a namespace the attribute is found by its URI, so the prefix the manifest chose does not
// matter. An absent attribute reads as an empty string, the same as an empty one.
std::string Attr(xmlNode* n, const char* name, const char* ns = nullptr) {
  xmlChar* v = ns ? xmlGetNsProp(n, BAD_CAST name, BAD_CAST ns) : xmlGetProp(n, BAD_CAST name);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}
// Visits elements in document order: the loop takes the siblings, the recursion the children. The
// parent's name is passed down because a title occurs under both the organization and the item,
// and only the parent tells them apart. Names are compared without their prefix.
void Walk(xmlNode* n, const std::string& parent, Manifest& m) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(n->name);
    if (name == "schema") m.schema = Text(n);
    if (name == "schemaversion") m.version = Text(n);
    if (name == "organization") ++m.organizations;
    if (name == "item") ++m.items;
    if (name == "title" && parent == "organization") m.organizationTitle = Text(n);
    if (name == "title" && parent == "item") m.itemTitle = Text(n);
    if (name == "resource") {
      ++m.resources;
      m.scormType = Attr(n, "scormtype", "http://www.adlnet.org/xsd/adlcp_rootv1p2");
      m.href = Attr(n, "href");
    }
    if (name == "file") m.files.push_back(Attr(n, "href"));
    Walk(n->children, name, m);
  }
}
// On XML that does not parse, the check fails with the text shown and an empty manifest goes back.
// ASSERT cannot be used in a function that returns a value, so the early return keeps the walk off
// a null document. XML_PARSE_NONET stops the parser from fetching anything over the network.
Manifest ParseManifest(const std::string& xml) {
  Manifest m;
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "imsmanifest.xml", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << xml;
  if (!doc) return m;
  Walk(xmlDocGetRootElement(doc), "", m);
  xmlFreeDoc(doc);
  return m;
}

TEST(ZipWriter, UnzipReadsBackEveryEntryAndItsUtf8Name) {
  ScratchFolder dir;
  std::string text;
  // Each line is 14 bytes plus its digits, since the six Cyrillic letters take two bytes each:
  // 34890 bytes in all. The whole archive, stored picture included, must stay under half of that,
  // 17445.
  for (int i = 0; i < 2000; ++i) text += "строка " + std::to_string(i) + "\n";
  const std::string binary = EncodeJpeg(TestImage(16, 16, 5)).value();
  ZipWriter zip(kSomeTime);
  ASSERT_TRUE(zip.Add("a.txt", text, ZipMethod::Deflated).ok());
  ASSERT_TRUE(zip.Add("Папка/Картинка.jpg", binary, ZipMethod::Stored).ok());
  ASSERT_TRUE(zip.Add("empty", "", ZipMethod::Deflated).ok());
  const std::string bytes = zip.Finish();
  EXPECT_LT(bytes.size(), text.size() / 2) << "the text was not deflated";
  WriteFile(dir.Sub("t.zip"), bytes);
  // -t unpacks every entry and checks its CRC, so a wrong checksum shows up here even where the
  // names list correctly.
  EXPECT_EQ(RunShell("unzip -tq " + Quote(dir.Sub("t.zip"))).exitCode, 0);
  EXPECT_EQ(Names(dir.Sub("t.zip")), (std::vector<std::string>{"a.txt", "Папка/Картинка.jpg", "empty"}));
  EXPECT_EQ(Member(dir.Sub("t.zip"), "a.txt"), text);
  EXPECT_EQ(Member(dir.Sub("t.zip"), "Папка/Картинка.jpg"), binary);
  EXPECT_EQ(Member(dir.Sub("t.zip"), "empty"), "");
}

// The refused names are an empty one, an absolute path, parent and current folder parts, empty
// parts, a backslash, a colon, a line feed and bytes that are not UTF-8. "..a" is accepted,
// because two dots are refused only as a whole part of the path.
TEST(ZipWriter, RefusesNamesThatLeadOutOfTheFolderAndRepeatedOnes) {
  for (const char* name : {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a/", "a\\b", "C:x", "a\nb",
                           "\xff\xfe"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsSafeZipName(name));
    // A new writer for each name, so that a refusal can come only from the name and not from an
    // earlier entry.
    ZipWriter zip(kSomeTime);
    EXPECT_FALSE(zip.Add(name, "x", ZipMethod::Stored).ok());
  }
  for (const char* name : {"a", "Images/I_1_2_0.jpg", "..a", "Тест.htm"}) EXPECT_TRUE(IsSafeZipName(name)) << name;
  ZipWriter zip(kSomeTime);
  ASSERT_TRUE(zip.Add("a.htm", "1", ZipMethod::Stored).ok());
  EXPECT_FALSE(zip.Add("a.htm", "2", ZipMethod::Stored).ok());
  // The refused repeat leaves the first entry in place and is not counted.
  EXPECT_EQ(zip.EntryCount(), 1u);
}

// Past the format's count of entries an archive would be read as damaged; it is refused instead.
TEST(ZipWriter, RefusesMoreEntriesThanTheFormatCounts) {
  ZipWriter zip(kSomeTime);
  // The loop starts at 1 and so adds one entry fewer than the limit; "last" fills the final place
  // and "one more" is the first beyond it.
  for (std::size_t i = 1; i < kMaxZipEntries; ++i) ASSERT_TRUE(zip.Add(std::to_string(i), "", ZipMethod::Stored).ok());
  ASSERT_TRUE(zip.Add("last", "", ZipMethod::Stored).ok());
  EXPECT_FALSE(zip.Add("one more", "", ZipMethod::Stored).ok());
  // With no archive comment the end record is the last 22 bytes. Its entry counts, for this disk
  // and in total, are two bytes each from offset 8, hence the four bytes compared.
  const std::string bytes = zip.Finish();
  // The end record counts them all: 0xFFFF, little-endian, twice.
  EXPECT_EQ(bytes.substr(bytes.size() - 22 + 8, 4), std::string("\xff\xff\xff\xff"));
}

class ScormPackageOfSystem : public testing::TestWithParam<PageSystem> {};

// Runs once for each page system. It compares the archive's names, the manifest's file list, the
// list the builder returns and the names found in the page itself, so a file missing from any of
// them is noticed.
TEST_P(ScormPackageOfSystem, ManifestListsEveryFileThePageLoadsAndNothingElse) {
  ScratchFolder dir;
  TestDocument doc = SampleTest();
  doc.Output.System = GetParam();
  auto package = BuildScormPackage(doc, kFonts, kSomeTime);
  ASSERT_TRUE(package.ok()) << package.error().Describe();
  const std::string zip = dir.Sub("p.zip");
  WriteFile(zip, package.value().zip);
  ASSERT_EQ(RunShell("unzip -tq " + Quote(zip)).exitCode, 0);

  const std::vector<std::string> names = Names(zip);
  // An assertion, because front() and begin() + 1 below need at least one name.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "imsmanifest.xml");
  const Manifest m = ParseManifest(Member(zip, "imsmanifest.xml"));
  EXPECT_EQ(m.schema, "ADL SCORM");
  EXPECT_EQ(m.version, "1.2");
  EXPECT_EQ(m.organizations, 1);
  EXPECT_EQ(m.items, 1);
  EXPECT_EQ(m.resources, 1);
  EXPECT_EQ(m.organizationTitle, "Тест <по> \"истории\" & праву");
  EXPECT_EQ(m.itemTitle, m.organizationTitle);
  EXPECT_EQ(m.scormType, "sco");
  // The Cyrillic names stand percent-encoded in the manifest, as a browser asks for them.
  const std::string page = "История.htm";
  EXPECT_EQ(m.href, "%D0%98%D1%81%D1%82%D0%BE%D1%80%D0%B8%D1%8F.htm");
  EXPECT_EQ(package.value().pageName, page);
  ASSERT_FALSE(m.files.empty());
  EXPECT_EQ(m.files.front(), m.href);

  // Every file of the archive is a file of the resource, and the other way round.
  std::vector<std::string> listed;
  // Undoes the percent-encoding byte by byte: "%D0%98" becomes the bytes D0 and 98, the UTF-8 form
  // of "И". The index moves two further past the hex digits, and the loop's own step passes the
  // percent sign.
  for (const std::string& href : m.files) {
    std::string name;
    for (std::size_t i = 0; i < href.size(); ++i) {
      if (href[i] == '%' && i + 2 < href.size()) {
        name += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        name += href[i];
      }
    }
    listed.push_back(name);
  }
  // The manifest comes first in the archive and does not list itself, so it is skipped. The
  // comparison covers the order as well as the names.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), listed);
  EXPECT_EQ(listed, package.value().files);

  // The page is the generated one with the charset and the two scripts of the package in its head.
  const std::string packed = Member(zip, page);
  // Generation runs on a copy, so doc keeps the pictures that are compared further down.
  TestDocument plain = doc;
  ScriptTexts texts;
  ASSERT_TRUE(RunGeneration(plain, kFonts, texts).ok());
  std::string generated = JoinLines(texts.PageScript);
  const std::string scripts = "<script src=\"kvizor-ie5.js\"></script>\r\n<script src=\"kvizor-scorm.js\"></script>\r\n";
  // The 8 is the length of "<head>\r\n", which puts the insertion right after the opening tag,
  // before anything else in the head.
  const std::size_t head = generated.find("<head>\r\n") + 8;
  // The meta line is expected only where the generated page has no charset near its start. When
  // added, it stands before the scripts.
  const bool declares = generated.substr(0, 1024).find("charset") != std::string::npos;
  generated.insert(head, (declares ? "" : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n") + scripts);
  EXPECT_EQ(packed, generated);

  // What the page loads is in the package: the scripts and every picture it names; nothing from outside.
  std::set<std::string> inZip(names.begin(), names.end());
  std::set<std::string> loaded = {"kvizor-ie5.js", "kvizor-scorm.js"};
  // The page is in Windows-1251 and the archive's names are in UTF-8, so the page is converted
  // before the picture names are compared.
  const std::string pageUtf8 = Cp1251ToUtf8(packed);
  // A name ends at a quote, a backslash or a closing parenthesis, so it is found in attributes, in
  // script strings and in url(...). The set folds repeated mentions into one.
  const std::regex picture(R"(Images/[^"'\\)]+\.jpg)");
  for (auto it = std::sregex_iterator(pageUtf8.begin(), pageUtf8.end(), picture); it != std::sregex_iterator(); ++it)
    loaded.insert(it->str());
  EXPECT_EQ(loaded.size(), 5u) << "two scripts, two pictures and the background";
  for (const std::string& name : loaded) EXPECT_TRUE(inZip.count(name)) << name;
  EXPECT_EQ(pageUtf8.find("http:"), std::string::npos);
  EXPECT_EQ(pageUtf8.find("https:"), std::string::npos);
  // The archive must hold the source JPEG unchanged; a picture encoded again would differ here.
  EXPECT_EQ(Member(zip, "Images/I_0_0_8История.jpg"), doc.Questions[0].Lines[0].Pictures[4].Bitmap->sourceJpeg);
  EXPECT_EQ(Member(zip, "Images/fon.jpg"), doc.Background.Picture->sourceJpeg);
  // The platform names no character set for the scripts, and the page is Windows-1251: they are ASCII.
  for (const char* script : {"kvizor-ie5.js", "kvizor-scorm.js"}) {
    // The cast below matters where char is signed: the byte CF would be -49, less than 0x80, and
    // would pass as ASCII.
    const std::string text = Member(zip, script);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << script;
  }
  // The doubled backslashes stand for single ones in the script, so each of the five letters must
  // appear there as a six-character escape.
  EXPECT_NE(Member(zip, "kvizor-scorm.js").find("'\\u0414\\u0430\\u043B\\u0435\\u0435'"), std::string::npos)
      << "the reporter's 'Далее' is not escaped";
}

INSTANTIATE_TEST_SUITE_P(EverySystem, ScormPackageOfSystem,
                         testing::Values(PageSystem::RBSystem4, PageSystem::RBSystem3, PageSystem::RBSystem1,
                                         PageSystem::RBSystem2),
                         [](const testing::TestParamInfo<PageSystem>& info) {
                           // The enumerator's value picks a character of "4312": 0 gives
                           // RBSystem4, 2 gives RBSystem1. A change in the enumerators' order or
                           // number has to be matched in this string, or the tests get wrong
                           // names.
                           return std::string("RBSystem") + "4312"[static_cast<int>(info.param)];
                         });

TEST(ScormPackage, ANameThatCannotStandInAPackageGivesTheFallbackPage) {
  TestDocument doc = SampleTest();
  // With variants on, the project's name is also part of the picture names; turning them off
  // leaves the page name as the thing under test.
  doc.CBVariant = false;
  for (const char* name : {"", "a\\b"}) {
    doc.NameProject = name;
    auto package = BuildScormPackage(doc, kFonts, kSomeTime);
    ASSERT_TRUE(package.ok());
    EXPECT_EQ(package.value().pageName, kScormFallbackPageName) << name;
  }
}

// The command line: the options of `generate` reach the page; a damaged project writes no package and
// leaves one that was there before as it was.
TEST(ScormPackage, CommandLineExport) {
  ScratchFolder dir;
  TestDocument doc = SampleTest();
  doc.CBVariant = false;
  // The project folder is set and created before generation runs, and the packed code is saved
  // into it as the file the command will export.
  doc.ProjectFolder = dir.Sub("project");
  ASSERT_TRUE(MakeDirectory(doc.ProjectFolder).ok());
  ScriptTexts texts;
  ASSERT_TRUE(RunGeneration(doc, kFonts, texts).ok());
  WriteFile(dir.Sub("project/T.qtx"), texts.PackedCode);
  // Counted after T.qtx is written, so any difference later comes from the export. The empty
  // braces give the default iterator, which marks the end.
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(doc.ProjectFolder), {});

  auto cli = [&](const std::string& args) { return testing_support::RunCli(args, dir.path()); };
  auto r = cli("export " + dir.Sub("project/T.qtx") + " --format scorm12 --system vbscript-ie3 --indicator --out " +
               dir.Sub("T.zip"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The page takes its name from the project file T.qtx, not from the document's Cyrillic project
  // name.
  const std::string page = Member(dir.Sub("T.zip"), "T.htm");
  EXPECT_NE(page.find("ProgressBar1"), std::string::npos) << "--indicator did not reach the page";
  EXPECT_NE(page.find(Win("Принять")), std::string::npos);
  // Exporting leaves the project folder as it was.
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(doc.ProjectFolder), {}), before);

  // Exit code 2 reports a project that cannot be read, as against 64 for a wrong command line
  // below. The first run checks that no new file appears, the second that an existing archive
  // keeps its exact bytes.
  WriteFile(dir.Sub("bad.qtx"), "\x01\x02 not a project");
  r = cli("export " + dir.Sub("bad.qtx") + " --format scorm12 --out " + dir.Sub("bad.zip"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("bad.zip")));
  const std::string kept = ReadFile(dir.Sub("T.zip"));
  r = cli("export " + dir.Sub("bad.qtx") + " --format scorm12 --out " + dir.Sub("T.zip"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(ReadFile(dir.Sub("T.zip")), kept);

  // An unknown system, --errors together with the gift format, and --system without a value: the
  // --out appended below follows it directly.
  for (const char* wrong : {" --format scorm12 --system ie6", " --format gift --errors", " --format scorm12 --system"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(cli("export " + dir.Sub("project/T.qtx") + wrong + " --out " + dir.Sub("x.zip")).exitCode, 64);
  }
  // Checked once after the loop, since all three commands name the same output file.
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("x.zip")));
}

}  // namespace
}  // namespace kvizor::interchange

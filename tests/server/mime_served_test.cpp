#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "server/mime_types.h"
#include "server/served_file.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;

TEST(MimeTypes, TableRules) {
  MimeTypes types = MimeTypes::FromMimeTypesText(
      "# comment\ntext/html\t\thtml htm\nimage/jpeg jpeg jpg jpe\n\ntext/x-other htm\napplication/x-empty\n");
  EXPECT_EQ(types.GetFileMIMEType("index.htm"), "text/html");  // first entry wins
  EXPECT_EQ(types.GetFileMIMEType("images/fon.jpg"), "image/jpeg");
  EXPECT_EQ(types.GetFileMIMEType("archive.zip"), "application/octet-stream");
  EXPECT_EQ(types.GetFileMIMEType("noextension"), "application/octet-stream");
  EXPECT_EQ(types.GetFileMIMEType("index.htm?x=1"), "application/octet-stream");
  // An entry may carry an empty type; the header then has nothing after "Content-type: ".
  MimeTypes withEmpty(std::unordered_map<std::string, std::string>{{".xyz", ""}});
  EXPECT_EQ(withEmpty.GetFileMIMEType("a.xyz"), "");
}

TEST(MimeTypes, SystemTableKnowsThePagesAndPictures) {
  const MimeTypes& system = MimeTypes::System();
  EXPECT_EQ(system.GetFileMIMEType("test1.htm"), "text/html");
  EXPECT_EQ(system.GetFileMIMEType("images/fon.jpg"), "image/jpeg");
  // Without the system's file the same types come from the server's own table.
  const MimeTypes fallback = MimeTypes::FromMimeTypesText(kFallbackMimeTypesText);
  for (const char* name : {"test1.htm", "a.html", "images/fon.jpg", "b.jpeg", "c.gif", "d.png", "e.bmp", "f.css",
                           "g.js", "h.txt"}) {
    EXPECT_EQ(fallback.GetFileMIMEType(name), system.GetFileMIMEType(name)) << name;
  }
}

TEST(SplitServedName, RefusesWhatLeadsOut) {
  const char* refused[] = {"", "/etc/passwd", "\\windows", "..", "../x", "a/../../x", "a\\..\\x", "c:/x",
                           "C:x", "images/", "a/.."};
  for (const char* name : refused) EXPECT_FALSE(SplitServedName(name)) << name;
  EXPECT_FALSE(SplitServedName(std::string_view("a\0b", 3)));
  auto s = SplitServedName("images//./fon.jpg");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (std::vector<std::string>{"images", "fon.jpg"}));
  EXPECT_EQ(*SplitServedName("images\\fon.jpg"), (std::vector<std::string>{"images", "fon.jpg"}));
  EXPECT_EQ(*SplitServedName("..a/b..c"), (std::vector<std::string>{"..a", "b..c"}));
}

TEST(FoldCase, UnicodeLowerCase) {
  EXPECT_EQ(FoldCase("ABC \xD0\xA2\xD0\x95\xD0\xA1\xD0\xA2 \xD0\x81"), "abc \xD1\x82\xD0\xB5\xD1\x81\xD1\x82 \xD1\x91");
  EXPECT_EQ(FoldCase("\xFF\xD0"), "\xFF\xD0");  // malformed stays
  EXPECT_EQ(NameToUtf8("\xD2\xE5\xF1\xF2"), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");  // Windows-1251 "Тест"
  EXPECT_EQ(NameToUtf8("\xD0\xA2"), "\xD0\xA2");
}

class ServedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kvizor-served-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "site" / "Images");
    fs::create_directories(root_ / "outside");
    // A sibling whose name starts with the served folder's: the same prefix is not the same folder.
    fs::create_directories(root_ / "site2");
    Write(root_ / "site2" / "secret.txt", "sibling");
    fs::create_symlink(root_ / "site2" / "secret.txt", root_ / "site" / "sibling.txt");
    fs::create_symlink(root_ / "site2", root_ / "site" / "sib");
    Write(root_ / "site" / "Test1.htm", "page");
    Write(root_ / "site" / "Images" / "Fon.JPG", "jpeg");
    Write(root_ / "site" / "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 2.htm", "cyr");  // "Тест 2.htm"
    Write(root_ / "outside" / "secret.txt", "secret");
    fs::create_symlink(root_ / "outside" / "secret.txt", root_ / "site" / "leak.txt");
    fs::create_symlink(root_ / "outside", root_ / "site" / "out");
    fs::create_symlink("Test1.htm", root_ / "site" / "alias.htm");
    ::mkfifo((root_ / "site" / "pipe.htm").c_str(), 0600);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::string Site() const { return (root_ / "site").string(); }
  fs::path root_;
};

TEST_F(ServedFolder, FindsWithoutRegardToCase) {
  auto f = OpenServedFile(Site(), "test1.htm");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), 4u);
  EXPECT_TRUE(OpenServedFile(Site(), "images/fon.jpg"));
  EXPECT_TRUE(OpenServedFile(Site(), "IMAGES\\FON.jpg"));
  // UTF-8 name in another case, and the same name in Windows-1251.
  EXPECT_TRUE(OpenServedFile(Site(), "\xD1\x82\xD0\x95\xD0\xA1\xD1\x82 2.htm"));
  EXPECT_TRUE(OpenServedFile(Site(), "\xF2\xE5\xF1\xF2 2.htm"));
  EXPECT_TRUE(OpenServedFile(Site(), "alias.htm"));  // a link that stays inside is fine
}

TEST_F(ServedFolder, NothingOutsideNorFoldersNorPipes) {
  const char* missing[] = {"leak.txt", "out/secret.txt", "../outside/secret.txt", "images", "images/",
                           "pipe.htm", "nothing.htm", "test1.htm?x=1", "sibling.txt", "sib/secret.txt"};
  for (const char* name : missing) EXPECT_FALSE(OpenServedFile(Site(), name)) << name;
  EXPECT_FALSE(OpenServedFile(Site(), (root_ / "outside" / "secret.txt").string()));
}

// Each way a kept file goes out of date, on its own: the index's count of reported changes, the open
// file no longer being the version that was kept, and its age.
TEST_F(ServedFolder, KeptFileGoesOutOfDateByReportedChangeByItsOwnVersionAndByAge) {
  const std::string root = RealFolderPath(Site());
  FolderIndex index;
  OpenFileCache cache(4);
  const auto open = [&](const char* name) {
    auto changes = index.Changes();
    auto f = OpenServedFileInRealFolder(root, name, nullptr, &index);
    if (f) cache.Keep(name, *f, changes);
    return changes;
  };
  const auto changes = open("Images/fon.jpg");
  ASSERT_TRUE(changes);
  ASSERT_TRUE(cache.Find("Images/fon.jpg", index.Changes()));

  // Written in place: reported as a change, and the kept file's version differs as well.
  Write(root_ / "site" / "Images" / "Fon.JPG", "JPEG");
  EXPECT_NE(index.Changes(), changes);
  EXPECT_FALSE(cache.Find("Images/fon.jpg", changes)) << "taken as unchanged, though it was written";

  // Nor past its lifetime, however quiet the folder.
  OpenFileCache brief(4, std::chrono::milliseconds(0));
  auto page = OpenServedFileInRealFolder(root, "test1.htm", nullptr, &index);
  ASSERT_TRUE(page);
  brief.Keep("test1.htm", *page, index.Changes());
  EXPECT_EQ(brief.size(), 1u);
  EXPECT_FALSE(brief.Find("test1.htm", index.Changes()));

  // A file found through a folder the index does not watch is not kept.
  OpenFileCache other(4);
  auto unwatched = OpenServedFileInRealFolder(root, "test1.htm");
  ASSERT_TRUE(unwatched);
  other.Keep("test1.htm", *unwatched, index.Changes());
  EXPECT_EQ(other.size(), 0u);

  // At its size the least used entry gives way.
  OpenFileCache small(2);
  for (const char* name : {"test1.htm", "images/fon.jpg"}) {
    auto f = OpenServedFileInRealFolder(root, name, nullptr, &index);
    ASSERT_TRUE(f);
    small.Keep(name, *f, index.Changes());
  }
  ASSERT_TRUE(small.Find("test1.htm", index.Changes()));
  auto third = OpenServedFileInRealFolder(root, "alias.htm", nullptr, &index);
  ASSERT_TRUE(third);
  small.Keep("alias.htm", *third, index.Changes());
  EXPECT_EQ(small.size(), 2u);
  EXPECT_TRUE(small.Find("test1.htm", index.Changes()));
  EXPECT_FALSE(small.Find("images/fon.jpg", index.Changes()));
}

}  // namespace
}  // namespace kvizor::server

// The one place that splits a path into its folder and its file name; the loader, the file commands, the
// save and the server panel all go through it.
#include <gtest/gtest.h>

#include <string>

#include "document/file_io.h"

namespace kvizor {
namespace {

TEST(SplitPath, AtTheLastSeparatorOfEitherKind) {
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      {"/home/t/Test1.qtx", "/home/t", "Test1.qtx"},
      {"Test1.qtx", "", "Test1.qtx"},
      {"/Test1.qtx", "/", "Test1.qtx"},  // the root keeps its separator
      {"C:\\Tests\\T.qtx", "C:\\Tests", "T.qtx"},
      {"a/b\\c.htm", "a/b", "c.htm"},
      {"a.b/c", "a.b", "c"},
      {"folder/", "folder", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const auto [folder, name] = SplitPath(c.path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

}  // namespace
}  // namespace kvizor

// libFuzzer target for the record of a save journal found in a project folder: whatever the record says,
// opening the folder never crashes and never touches anything outside the folder. Each input is the
// record of a journal in a small project folder beside an outside folder, and the folder is then opened
// as every program does first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "document/save_journal.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path& Root() {
  static const fs::path root = [] {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "kvizor-journal-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = Root();
  const fs::path project = root / "P", outside = root / "outside";
  fs::remove_all(project);
  fs::remove_all(outside);
  Put(outside / "important.doc", "the teacher's own document");
  Put(outside / "I_0_0_0.jpg", "a picture of something else");
  Put(project / "P.qtx", "project file");
  Put(project / "P.htm", "page");
  Put(project / "Images" / "I_0_0_0.jpg", "picture");
  Put(project / ".kvizor-undo-journal" / "0", "old project file");
  Put(project / ".kvizor-undo-journal" / "1", "old picture");
  Put(project / ".kvizor-undo-journal" / "journal", std::string_view(reinterpret_cast<const char*>(data), size));

  kvizor::RecoverInterruptedSave(project.string());

  if (Get(outside / "important.doc") != "the teacher's own document") std::abort();
  if (Get(outside / "I_0_0_0.jpg") != "a picture of something else") std::abort();
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    (void)e;
    ++entries;
  }
  if (entries != 2 || std::distance(fs::directory_iterator(outside), {}) != 2) std::abort();
  return 0;
}

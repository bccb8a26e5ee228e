// Writes the three small project folders that once took gigabytes to open:
//   big-background/  a background picture whose header claims 30000 x 30000 pixels;
//   same-picture/    one question naming one 10000 x 10000 picture eight times;
//   long-line/       one question whose line holds 40 million characters.
// The pictures are tiny JPEG files with their frame size patched: the decoder believes the header,
// so the memory a picture takes is decided before its data is read.
//
// usage: memory_fixtures OUTDIR [CHARACTERS]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "document/packed_code.h"
#include "document/summary_text.h"

namespace {

using namespace kvizor;

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An 8 x 8 grey JPEG, progressive when asked: a progressive file makes the decoder keep every
// coefficient of the whole frame, which it allocates as soon as decompression starts.
std::string TinyJpeg(bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(8 * 3, 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return jpeg;
}

// A tiny JPEG whose frame header claims width x height.
std::string PatchedJpeg(int width, int height, bool progressive) {
  std::string jpeg = TinyJpeg(progressive);
  const unsigned char frame = progressive ? 0xC2 : 0xC0;
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == frame) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  std::fputs("memory_fixtures: no frame header\n", stderr);
  std::exit(1);
}

std::vector<std::string> Header(int questions, const std::string& background) {
  return {"v1.8", std::to_string(questions), "", "", "", "", "", "0", background, "25", "45", "65", "85",
          "1", "2", "3", "4", "5"};
}

void AddQuestion(std::vector<std::string>& lines, const std::string& text, const std::string& pictures) {
  lines.push_back("0");
  lines.push_back("0");
  for (int k = 0; k < 6; ++k) {
    for (const char* f : {"0", "0", "Arial", "10", "00"}) lines.push_back(f);
    lines.push_back(k == 0 ? text : std::string());
    lines.push_back(k == 0 ? pictures : std::string());
  }
}

void Project(const std::filesystem::path& folder, const std::vector<std::string>& lines) {
  const std::string summary = JoinLines(lines);
  Write(folder / "P.qtx", PackSummaryText(summary));
  std::printf("%s %zu\n", folder.filename().c_str(), summary.size());  // the unpacked size, for the aim
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: memory_fixtures OUTDIR [CHARACTERS]\n", stderr);
    return 64;
  }
  const std::filesystem::path out = argv[1];
  const std::size_t characters = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 40'000'000;

  Write(out / "big-background/Images/fon.jpg", PatchedJpeg(30000, 30000, true));
  Project(out / "big-background", Header(0, ".10"));

  Write(out / "same-picture/Images/I_0_0_0.jpg", PatchedJpeg(10000, 10000, false));
  {
    std::vector<std::string> lines = Header(1, ".00");
    std::string pictures;
    for (int i = 0; i < 8; ++i) pictures += "I_0_0_0.100.100.";
    AddQuestion(lines, std::string(8, 'x') + " ", pictures + "/");
    Project(out / "same-picture", lines);
  }

  {
    std::vector<std::string> lines = Header(1, ".00");
    std::string text(characters, 'a');
    for (std::size_t i = 7; i < text.size(); i += 8) text[i] = ' ';
    text.back() = ' ';
    AddQuestion(lines, text, std::string(characters, '/'));
    std::filesystem::create_directories(out / "long-line/Images");
    Project(out / "long-line", lines);
  }
  return 0;
}

#pragma once
// Pictures as the core holds them: plain 8-bit RGB pixels, plus the JPEG file they were read from.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvizor {

struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const RasterImage&, const RasterImage&) = default;
};

// A picture never changes once made: an edit makes a new one. That is what lets a picture that came
// from a JPEG file keep that file's exact bytes for as long as it is not edited, so re-saving a project
// copies the file instead of re-encoding it and losing quality each time.
//
// A picture file that cannot be decoded (too large for what the project's pictures may take in memory,
// or damaged) is still the teacher's picture: it keeps its slot, without pixels, and names the file it
// stands for, whose bytes every save copies unchanged.
struct UndecodedFile {
  std::string folderUtf8;  // the project folder
  std::string name;        // the file's name in its "Images"
};

struct Picture {
  RasterImage pixels;
  std::string sourceJpeg;  // the bytes of the file it was decoded from; empty for a new picture
  // Set for a picture without pixels. Shared and moved on by each save, so that every copy of the picture
  // (in the document and in the undo steps) names the file that holds its bytes now.
  std::shared_ptr<UndecodedFile> undecoded;

  bool IsUndecoded() const { return undecoded != nullptr; }
};

using PicturePtr = std::shared_ptr<const Picture>;

PicturePtr MakePicture(RasterImage pixels);
PicturePtr MakePictureFromJpeg(RasterImage pixels, std::string jpegBytes);
PicturePtr MakeUndecodedPicture(std::string projectFolderUtf8, std::string fileName);

}  // namespace kvizor

// What pictures may cost when a project is opened: a header is believed only up to a limit, checked
// before anything is allocated; a file named by many slots is decoded once; a project's pictures share
// one budget.

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "document/jpeg.h"
#include "document/summary_text.h"
#include "test_support.h"

namespace kvizor {
namespace {

using testing_support::RecordingReporter;
using testing_support::ScratchFolder;
using testing_support::TestImage;
using testing_support::WriteFile;

const FontCatalog kFonts{};

// A real 8 x 8 JPEG whose frame header claims width x height.
std::string ClaimingJpeg(int width, int height) {
  std::string jpeg = EncodeJpeg(TestImage(8, 8), 80).value();
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  return jpeg;
}

TEST(PictureLimits, AHeaderClaimingTooManyPixelsIsRefusedBeforeDecoding) {
  EXPECT_TRUE(!DecodeJpeg(ClaimingJpeg(30000, 30000)).ok());
  EXPECT_TRUE(!DecodeJpeg(ClaimingJpeg(20, 20), 20 * 20 - 1).ok());
  // At the limit the picture is decoded; the data the header promised but the file lacks reads as grey.
  auto decoded = DecodeJpeg(ClaimingJpeg(20, 20), 20 * 20);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().width, 20);
}

// One question whose line names the given stems, one per character.
std::string SummaryNaming(const std::vector<std::string>& stems) {
  std::vector<std::string> lines = {"v1.8", "1", "", "", "", "", "", "0", ".00", "25", "45", "65", "85",
                                    "1", "2", "3", "4", "5", "0", "0"};
  std::string pictures;
  for (const std::string& stem : stems) pictures += stem + ".8.8.";
  for (int k = 0; k < 6; ++k) {
    for (const char* f : {"0", "0", "Arial", "10", "00"}) lines.push_back(f);
    lines.push_back(k == 0 ? std::string(stems.size(), 'x') + " " : "");
    lines.push_back(k == 0 ? pictures + "/" : "");
  }
  return JoinLines(lines);
}

TEST(PictureLimits, AFileIsDecodedOncePerLoadAndThePicturesShareOneBudget) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.Sub("Images"));
  for (const char* name : {"A", "B", "C"})
    WriteFile(dir.Sub(std::string("Images/") + name + ".jpg"), EncodeJpeg(TestImage(10, 10), 80).value());

  // Eight slots naming one file hold one picture between them.
  TestDocument doc;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(SummaryNaming(std::vector<std::string>(8, "A")), dir.path(), doc, kFonts, reporter).ok());
  const SlotList& slots = doc.Questions[0].Lines[0].Pictures;
  ASSERT_EQ(slots.FilledCount(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(slots[i].Bitmap, slots[0].Bitmap) << i;
  EXPECT_TRUE(reporter.messages.empty());

  // A budget for two of the three pictures: the third keeps its slot without pixels, said once; the files
  // already decoded can still be named again.
  const std::size_t onePicture = 10 * 10 * 3 + std::filesystem::file_size(dir.Sub("Images/A.jpg"));
  LoadOptions options;
  options.pictureBudgetBytes = 2 * onePicture + onePicture / 2;
  TestDocument limited;
  RecordingReporter limitedReporter;
  ASSERT_TRUE(LoadSummaryText(SummaryNaming({"A", "B", "C", "A", "C"}), dir.path(), limited, kFonts, limitedReporter, options).ok());
  const SlotList& kept = limited.Questions[0].Lines[0].Pictures;
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(kept[i].HasPicture()) << i;
  EXPECT_FALSE(kept[0].Bitmap->IsUndecoded());
  EXPECT_FALSE(kept[1].Bitmap->IsUndecoded());
  EXPECT_TRUE(kept[2].Bitmap->IsUndecoded());
  EXPECT_TRUE(kept[2].Bitmap->pixels.empty());
  EXPECT_EQ(kept[4].Bitmap, kept[2].Bitmap);
  EXPECT_EQ(limitedReporter.messages, std::vector<std::string>{UndecodedPictureMessage()});
}

// Files a save leaves in Images, by name.
std::map<std::string, std::string> ImagesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder + "/Images"))
    files[e.path().filename().string()] = testing_support::ReadFile(e.path().string());
  return files;
}

TEST(PictureLimits, APictureThatCannotBeDecodedKeepsItsSlotAndItsFileThroughEverySave) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.Sub("Images"));
  const std::string small = EncodeJpeg(TestImage(10, 10), 80).value();
  // Six thousand pixels square: decoded it would take 108 MB, more than this project's budget.
  RasterImage huge{6000, 6000, std::vector<std::uint8_t>(std::size_t(6000) * 6000 * 3)};
  for (std::size_t i = 0; i < huge.rgb.size(); ++i) huge.rgb[i] = static_cast<std::uint8_t>(i / 3 % 6000 / 24);
  const std::string big = EncodeJpeg(huge, 50).value();
  huge = RasterImage();
  const std::string damaged = "not a picture at all";
  WriteFile(dir.Sub("Images/I_0_0_0.jpg"), small);
  WriteFile(dir.Sub("Images/I_0_0_2.jpg"), big);
  WriteFile(dir.Sub("Images/I_0_0_4.jpg"), damaged);
  const auto before = ImagesOf(dir.path());

  LoadOptions options;
  options.pictureBudgetBytes = 1u << 20;
  TestDocument doc;
  RecordingReporter reporter;
  const std::string summary = SummaryNaming({"I_0_0_0", "I_0_0_2", "I_0_0_4"});
  ASSERT_TRUE(LoadSummaryText(summary, dir.path(), doc, kFonts, reporter, options).ok());
  EXPECT_EQ(reporter.messages, std::vector<std::string>{UndecodedPictureMessage()});
  TestLine& line = doc.Questions[0].Lines[0];
  EXPECT_FALSE(line.Pictures[0].Bitmap->IsUndecoded());
  EXPECT_TRUE(line.Pictures[1].Bitmap->IsUndecoded());
  EXPECT_TRUE(line.Pictures[2].Bitmap->IsUndecoded());

  auto save = [&](std::vector<std::string>& removals) {
    std::vector<std::string> lines;
    SummaryWriteOptions write;
    write.pictureFolder = dir.path();
    write.removals = &removals;
    EXPECT_FALSE(WriteSummaryText(doc, kFonts, write, lines));
    for (const std::string& name : removals) std::filesystem::remove(dir.Sub("Images/" + name));
    RelocateUndecodedPictures(doc, dir.path());
    return lines;
  };
  // Saved as it is: the same text, no file deleted, every file byte for byte.
  std::vector<std::string> removals;
  EXPECT_EQ(JoinLines(save(removals)), summary);
  EXPECT_TRUE(removals.empty());
  EXPECT_EQ(ImagesOf(dir.path()), before);

  // A character typed before the pictures moves each onto the next one's file: every one still comes out
  // with its own bytes.
  line.Text.insert(0, "w");
  line.Pictures.Insert(0);
  save(removals);
  EXPECT_EQ(removals, std::vector<std::string>{"I_0_0_0.jpg"});
  EXPECT_EQ(ImagesOf(dir.path()), (std::map<std::string, std::string>{
                                      {"I_0_0_2.jpg", small}, {"I_0_0_4.jpg", big}, {"I_0_0_6.jpg", damaged}}));
  // And back again, from the files the last save put them in.
  line.Text.erase(0, 1);
  line.Pictures.Erase(0);
  removals.clear();
  EXPECT_EQ(JoinLines(save(removals)), summary);
  EXPECT_EQ(ImagesOf(dir.path()), before);
}

}  // namespace
}  // namespace kvizor

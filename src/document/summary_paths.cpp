/*
 * Builds the names and paths of a project's picture files, shared by the summary writer and loader
 * so that both reach the same files.
 */
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/file_names.h"
#include "document/summary_text.h"

namespace kvizor {

std::string VariantSuffixOf(const TestDocument& doc) { return doc.CBVariant ? doc.NameProject : std::string(); }

std::string PictureStemOf(int line, int questionIndex, int slotIndex, const std::string& variantSuffix) {
  return PictureNameOf(line, questionIndex, slotIndex) + variantSuffix;
}

std::string PictureFilePath(const std::string& folder, const std::string& stemCp1251) {
  // The stem is Windows-1251 but the path is UTF-8, so it is converted before joining.
  return JoinPath(JoinPath(folder, kImagesFolderName), Cp1251ToUtf8(stemCp1251) + ".jpg");
}

std::string BackgroundPicturePath(const std::string& folder) {
  return JoinPath(JoinPath(folder, kImagesFolderName), kBackgroundPictureName);
}

}  // namespace kvizor

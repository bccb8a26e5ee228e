/*
 * Maps between font names and the indexes that lines store, over one list made of the fixed names
 * followed by the installed families. The installed part comes from fontconfig, converted to
 * Windows-1251, deduplicated and sorted, and is gathered on the first request for the shared
 * catalog. Installed indexes depend on the machine, so an index is meaningful only with the
 * catalog it came from.
 */
#include "document/fonts.h"

#include <algorithm>
#include <set>

#include <fontconfig/fontconfig.h>

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor {
namespace {
const std::string kFixed[kFixedFontCount] = {"Arial", "Arial Unicode MS", "Times New Roman",
                                             "Comic Sans MS", "Symbol"};

}  // namespace

FontCatalog::FontCatalog(std::vector<std::string> installed) : installed_(std::move(installed)) {}

const std::string& FontCatalog::FontNameOf(int index) const {
  if (index >= 0 && index < kFixedFontCount) return kFixed[index];
  // Installed fonts start after the five fixed ones, so index 7 is installed_[2]. A negative index
  // stays negative and falls through to the default.
  const long i = static_cast<long>(index) - kFixedFontCount;
  if (i >= 0 && i < static_cast<long>(installed_.size())) return installed_[static_cast<std::size_t>(i)];
  return kFixed[0];
}

std::optional<int> FontCatalog::IndexOfStoredName(const std::string& name) const {
  // Fixed names are searched first, so an installed "Arial" still yields 0 and not its second
  // place further on. The match is exact, case included.
  for (int i = 0; i < kFixedFontCount; ++i)
    if (kFixed[i] == name) return i;
  for (std::size_t i = 0; i < installed_.size(); ++i)
    if (installed_[i] == name) return static_cast<int>(i) + kFixedFontCount;
  return std::nullopt;
}

std::vector<std::string> FontCatalog::AllNames() const {
  std::vector<std::string> all(std::begin(kFixed), std::end(kFixed));
  all.insert(all.end(), installed_.begin(), installed_.end());
  return all;
}

std::vector<std::string> ListInstalledFontFamilies() {
  std::vector<std::string> names;
  // Without fontconfig the list is empty and the catalog offers just the fixed names.
  if (!FcInit()) return names;
  // An empty pattern sets no conditions, so it matches every font.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::set<std::string> seen;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // A font may carry several family names (localised ones); the first is the canonical one.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
      // The family string belongs to the font set; the conversion makes a copy that outlives its
      // destruction.
      auto name = Utf8ToCp1251(reinterpret_cast<const char*>(family));
      if (!name || name->empty()) continue;
      if (seen.insert(*name).second) names.push_back(*name);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return LowerAscii(a) < LowerAscii(b);
  });
  return names;
}

const FontCatalog& SystemFontCatalog() {
  static const FontCatalog catalog(ListInstalledFontFamilies());
  return catalog;
}

}  // namespace kvizor

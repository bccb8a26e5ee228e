#pragma once
// The test as a SCORM 1.2 package for a learning platform: the page of the chosen page system with the
// scripts it needs in today's browsers, its pictures, and the manifest that tells the platform how to
// run it. The platform, not the classroom server, then keeps each pupil's result.

#include <ctime>
#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/model.h"
#include "document/result.h"

namespace kvizor::interchange {

inline constexpr const char* kScormManifestName = "imsmanifest.xml";
inline constexpr const char* kScormLayerName = "kvizor-ie5.js";
inline constexpr const char* kScormReporterName = "kvizor-scorm.js";
// The page's name when the project has none that may stand in a package.
inline constexpr const char* kScormFallbackPageName = "test.htm";

struct ScormPackage {
  std::string zip;                 // the archive's bytes
  std::string pageName;            // the page the platform opens (UTF-8)
  std::vector<std::string> files;  // every file of the package but the manifest, the page first (UTF-8)
};

// The package of the committed questions, with the page doc.Output asks for. Nothing is written to disk.
Result<ScormPackage> BuildScormPackage(const TestDocument& doc, const FontCatalog& fonts,
                                       std::time_t modified = std::time(nullptr));

// Builds the package and writes it to `pathUtf8`, replacing a file there only once the whole is written.
Status WriteScormPackage(const TestDocument& doc, const FontCatalog& fonts, const std::string& pathUtf8);

}  // namespace kvizor::interchange

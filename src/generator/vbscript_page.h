#pragma once
// The single-page test for the VBScript systems ("HTML IE5 VBScript ascii" and "HTML IE3 VBScript ascii"):
// every question on one page, scored once by a VBScript handler written into the "Принять" button.

#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/model.h"

namespace kvizor {

// The page as Windows-1251 lines. Reads the committed questions (VoprMax), the captions, grades, background,
// project name, variant suffix, the VBScript options and the script font. Writes no files: the picture files
// the page refers to are written with the SummaryText.
std::vector<std::string> WriteVbScriptPage(const TestDocument& doc, const FontCatalog& fonts);

}  // namespace kvizor

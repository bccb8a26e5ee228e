/*
 * Holds the table of question formats and sends parsing, export, naming and guessing through it.
 * FormatEntry finds the entry for a format, and callers then use its function pointers, where a
 * null pointer means the ability is absent. Guessing tries the file name's extension, then the
 * content, then the fallback entry.
 */
#include "interchange/question_formats.h"

#include "document/text_util.h"

namespace kvizor::interchange {

namespace {

bool StartsWithMarkup(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // Empty text or nothing but white space is not markup.
  if (start == std::string_view::npos) return false;
  const std::string_view rest = text.substr(start);
  return rest.starts_with("<?xml") || rest.starts_with("<quiz");
}

// Aiken has no braces; every GIFT question has them.
bool LooksLikeAiken(std::string_view text) {
  // Markup is ruled out first, since an XML file may well quote "ANSWER:" in a question.
  return !StartsWithMarkup(text) && text.find("ANSWER:") != std::string_view::npos &&
         text.find('{') == std::string_view::npos;
}

// GIFT and Aiken are decoded to UTF-8 before parsing; Moodle XML gets the raw bytes, because XML
// declares its own encoding.
Result<ParsedQuestions> ParseGiftBytes(std::string_view bytes) { return ParseGift(DecodeSourceText(bytes)); }
Result<ParsedQuestions> ParseAikenBytes(std::string_view bytes) { return ParseAiken(DecodeSourceText(bytes)); }

// A new format is one more entry here, its reader and writer in a file of their own.
constexpr QuestionFormat kFormats[] = {
    {Format::Gift, "gift", "GIFT", ".gift", true, nullptr, ParseGiftBytes, ExportGift},
    {Format::Aiken, "aiken", "Aiken", ".txt", false, LooksLikeAiken, ParseAikenBytes, nullptr},
    {Format::MoodleXml, "moodle-xml", "Moodle XML", ".xml", true, StartsWithMarkup, ParseMoodleXml, ExportMoodleXml},
};

// What a file that no format recognises is read as: the one format that never claims a file by content.
const QuestionFormat& FallbackFormat() {
  for (const QuestionFormat& f : kFormats)
    if (!f.recognises) return f;
  // Reached only if every entry has a recogniser.
  return kFormats[0];
}

}  // namespace

std::span<const QuestionFormat> QuestionFormats() { return kFormats; }

const QuestionFormat& FormatEntry(Format format) {
  for (const QuestionFormat& f : kFormats)
    if (f.format == format) return f;
  return FallbackFormat();
}

// The match is exact, so "GIFT" in capitals is not found.
std::optional<Format> FormatFromName(std::string_view name) {
  for (const QuestionFormat& f : kFormats)
    if (name == f.name) return f.format;
  return std::nullopt;
}

const char* NameOf(Format format) { return FormatEntry(format).name; }

Format GuessFormat(const std::string& fileName, std::string_view bytes) {
  const std::string lower = LowerAscii(fileName);
  // A .txt name passes through here undecided, as Aiken's entry does not let its extension decide.
  for (const QuestionFormat& f : kFormats)
    if (f.extensionDecides && lower.ends_with(f.extension)) return f.format;
  // Only the first 65536 bytes are decoded and examined, so a large file costs no more than that.
  const std::string text = DecodeSourceText(bytes.substr(0, 1 << 16));
  for (const QuestionFormat& f : kFormats)
    if (f.recognises && f.recognises(text)) return f.format;
  return FallbackFormat().format;
}

Result<ParsedQuestions> ParseQuestionFile(std::string_view bytes, Format format) {
  return FormatEntry(format).parse(bytes);
}

Result<std::string> ExportQuestions(const TestDocument& doc, Format format) {
  const QuestionFormat& f = FormatEntry(format);
  // Aiken has no writer, so asking for it ends here with a failure that names the format.
  if (!f.write) return Failure{{}, std::string("questions cannot be exported as ") + f.name};
  return f.write(doc);
}

}  // namespace kvizor::interchange

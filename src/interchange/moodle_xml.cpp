// Moodle XML: a "quiz" root of "question" elements; texts are HTML (or plain) with embedded base64 files.

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "interchange/import_support.h"
#include "interchange/xml_support.h"

namespace kvizor::interchange {
namespace {

bool NameIs(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

const xmlNode* Child(const xmlNode* n, const char* name) {
  for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (NameIs(c, name)) return c;
  return nullptr;
}

std::string Content(const xmlNode* n) {
  if (!n) return {};
  xmlChar* v = xmlNodeGetContent(n);
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// A text-holding element ("questiontext", "answer"): its <text> as a line, with its <file> children
// available to the pictures the HTML names.
ImportedLine LineOf(const xmlNode* holder, PictureCache& pictures, std::vector<std::string>& notes,
                    bool plain = false) {
  EmbeddedFiles files;
  for (const xmlNode* c = holder ? holder->children : nullptr; c; c = c->next) {
    if (!NameIs(c, "file")) continue;
    if (auto bytes = DecodeBase64(Content(c))) files[XmlAttribute(c, "name")].bytes = std::move(*bytes);
    else notes.push_back("файл «" + XmlAttribute(c, "name") + "» повреждён");
  }
  const std::string text = Content(Child(holder, "text"));
  const std::string format = holder ? XmlAttribute(holder, "format") : std::string();
  if (plain || format == "plain_text" || format == "markdown") {
    ImportedLine line;
    line.text = CollapseSpaces(ToCodePoints(text));
    return line;
  }
  return HtmlToLine(text, files, pictures, notes);
}

// Entities are how a small file grows into gigabytes when its text is read (each reference expands the
// whole definition again); a Moodle export never declares any, so a file that does is refused unread.
bool DeclaresEntities(const xmlDoc* doc) {
  for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
    if (!dtd) continue;
    for (void* table : {dtd->entities, dtd->pentities})
      if (table && xmlHashSize(static_cast<xmlHashTablePtr>(table)) > 0) return true;
  }
  return false;
}

// A UTF-16 file (which libxml2 reads too) one byte per code unit for the attribute count: each unit below
// 0x80 as itself and every other as a letter, so that no byte of a CJK character is taken for a "<" or a
// space. Empty for any other file: the encodings the parser knows keep ASCII's bytes as ASCII.
std::string Utf16MarkupView(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("<\0", 2));
  const bool big = bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<", 2));
  if (!little && !big) return {};
  std::string view;
  view.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = little ? static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8
                                 : static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
    view.push_back(unit < 0x80 ? static_cast<char>(unit) : 'x');
  }
  return view;
}

int LineAtOffset(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

double Fraction(const xmlNode* answer) {
  const std::string f = XmlAttribute(answer, "fraction");
  return f.empty() ? 0 : std::strtod(f.c_str(), nullptr);
}

}  // namespace

Result<ParsedQuestions> ParseMoodleXml(std::string_view bytes) {
  const std::string utf16 = Utf16MarkupView(bytes);
  const std::string_view markup = utf16.empty() ? bytes : std::string_view(utf16);
  if (const std::size_t crowded = FindCrowdedTag(markup); crowded != std::string_view::npos)
    return Malformed(LineAtOffset(markup, crowded),
                     "у элемента больше " + std::to_string(kMaxAttributesPerElement) + " атрибутов");
  // No network and no entity expansion: a file must not reach outside itself or blow up in memory.
  std::unique_ptr<xmlDoc, XmlDocFree> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    const int line = e ? e->line : 0;
    std::string what = e && e->message ? e->message : "not XML";
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    xmlResetLastError();
    return Malformed(line, "файл не читается как XML (" + what + ")");
  }
  if (DeclaresEntities(doc.get()))
    return Malformed(LineAtOffset(markup, std::min(markup.find("<!DOCTYPE"), markup.size())),
                     "файл объявляет сущности (<!ENTITY>), а в вопросах Moodle XML их не бывает");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !NameIs(root, "quiz"))
    return Malformed(root ? static_cast<int>(xmlGetLineNo(root)) : 1, "корневой элемент должен называться «quiz»");
  ParsedQuestions out;
  PictureCache pictures;
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (!NameIs(n, "question")) continue;
    const std::string type = XmlAttribute(n, "type");
    if (type == "category") continue;
    ImportedQuestion q;
    q.sourceLine = static_cast<int>(xmlGetLineNo(n));
    std::vector<std::string> notes;
    q.question = LineOf(Child(n, "questiontext"), pictures, notes);
    q.label = LabelOf(Content(Child(Child(n, "name"), "text")), q.question.text);
    if (type != "multichoice" && type != "shortanswer" && type != "truefalse") {
      out.messages.push_back(SkipMessage(q, "пропущен: вопросы типа «" + type + "» не переносятся в тест."));
      continue;
    }
    if (type == "truefalse") {
      bool trueIsRight = true;
      for (const xmlNode* a = n->children; a; a = a->next)
        if (NameIs(a, "answer") && Fraction(a) > 0) trueIsRight = CollapseSpaces(ToCodePoints(Content(Child(a, "text")))) == U"true";
      for (const char* text : {"Верно", "Неверно"}) {
        ImportedLine line;
        line.text = ToCodePoints(text);
        q.answers.push_back(std::move(line));
      }
      q.right = {trueIsRight, !trueIsRight};
      q.kind = QuestionKind::SingleChoice;
      out.questions.push_back(std::move(q));
      continue;
    }
    int rightCount = 0;
    for (const xmlNode* a = n->children; a; a = a->next) {
      if (!NameIs(a, "answer")) continue;
      const bool right = Fraction(a) > 0;
      // An accepted typed answer is compared with what the pupil types: it is text, never markup.
      q.answers.push_back(LineOf(a, pictures, notes, type == "shortanswer"));
      q.right.push_back(right);
      rightCount += right;
    }
    if (type == "shortanswer") {
      // Only the accepted answers travel; a pupil's wrong answer needs no line.
      std::vector<ImportedLine> accepted;
      for (std::size_t i = 0; i < q.answers.size(); ++i)
        if (q.right[i]) accepted.push_back(std::move(q.answers[i]));
      q.answers = std::move(accepted);
      q.right.assign(q.answers.size(), true);
      q.kind = QuestionKind::TypedAnswer;
      if (q.answers.empty()) {
        out.messages.push_back(SkipMessage(q, "пропущен: в нём нет ни одного верного ответа."));
        continue;
      }
    } else {
      if (rightCount == 0) {
        out.messages.push_back(SkipMessage(q, "пропущен: ни один ответ не отмечен как верный."));
        continue;
      }
      const std::string single = Content(Child(n, "single"));
      // Several answers with a share of the mark each make a multiple-choice question whatever "single" says.
      const bool several = single == "false" || single == "0" || rightCount > 1;
      q.kind = several ? QuestionKind::MultipleChoice : QuestionKind::SingleChoice;
    }
    for (const std::string& note : notes) out.messages.push_back(SkipMessage(q, "— " + note + "."));
    out.questions.push_back(std::move(q));
  }
  return out;
}

}  // namespace kvizor::interchange

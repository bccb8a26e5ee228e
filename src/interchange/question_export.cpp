/*
 * Turns the committed questions of a test into GIFT text or Moodle XML. Both writers ask ShapeOf
 * which answer lines are right and leave a comment where it rejects a question. Lines are rendered
 * by TrimmedUtf8 as plain text or by LineHtml as markup, and Weight shares out the mark among
 * several right answers. GIFT carries pictures inside the text as data: addresses, while Moodle
 * XML puts their bytes in file elements beside the text that names them. An error from LineHtml
 * ends the whole export.
 */
#include <libxml/tree.h>

#include <cstdio>
#include <memory>

#include "document/cp1251.h"
#include "document/jpeg.h"
#include "document/text_util.h"
#include "interchange/import_support.h"
#include "interchange/xml_support.h"

namespace kvizor::interchange {
namespace {

// Only trailing spaces go; leading ones are kept as part of the line.
std::string TrimmedUtf8(const std::string& cp1251) {
  std::string_view s = cp1251;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return Cp1251ToUtf8(s);
}

bool NeedsHtml(const TestLine& line) { return line.Format.Nachert != 0 || line.Pictures.FilledCount() != 0; }

// The bytes stay raw here; AddFiles encodes them as base64 when it writes the element.
struct EmbeddedPicture {
  std::string name;   // "I_0_3_4.jpg"
  std::string bytes;  // JPEG
};

// A line as HTML: its text with the pictures before their characters and bold or italic around it.
// `plugin` chooses Moodle's file references ("@@PLUGINFILE@@/name", the bytes going to `files`) over
// data: addresses.
Result<std::string> LineHtml(const TestLine& line, int lineIndex, int questionIndex, bool plugin,
                             std::vector<EmbeddedPicture>& files) {
  std::string html;
  // A trailing space is dropped only if its picture slot is empty, otherwise the picture would
  // vanish with it. With "ab" and two spaces, a picture at index 2 stops the cut at 3.
  std::size_t end = line.Text.size();
  while (end > 0 && line.Text[end - 1] == ' ' && line.Pictures[end - 1].IsEmpty()) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const PictureSlot& slot = line.Pictures[i];
    // A slot without usable pixels writes no tag, but its character is still written below.
    if (slot.HasPicture() && slot.Bitmap && !slot.Bitmap->pixels.empty()) {
      auto jpeg = JpegBytesOf(*slot.Bitmap);
      if (!jpeg.ok()) return jpeg.error();
      const std::string& bytes = jpeg.value();
      // The same name goes into the address and into `files`; the two must match or the reference
      // finds no file.
      const std::string name = PictureNameOf(lineIndex, questionIndex, static_cast<int>(i)) + ".jpg";
      const std::string src = plugin ? "@@PLUGINFILE@@/" + name : "data:image/jpeg;base64," + EncodeBase64(bytes);
      if (plugin) files.push_back({name, bytes});
      html += "<img src=\"" + src + "\" width=\"" + std::to_string(slot.Width) + "\" height=\"" +
              std::to_string(slot.Height) + "\" alt=\"\">";
    }
    // Windows-1251 has one byte per character, so `i` indexes text and picture slots alike and
    // each byte converts on its own. Only the character is escaped, since the tag before it must
    // remain markup.
    std::string one(1, line.Text[i]);
    html += EscapeHtml(Cp1251ToUtf8(one));
  }
  // Style 3 passes both tests and gives bold around italic; 0 adds no tags.
  const int style = line.Format.Nachert;
  if (style == 1 || style == 3) html = "<i>" + html + "</i>";
  if (style == 2 || style == 3) html = "<b>" + html + "</b>";
  return html;
}

// Puts a backslash before GIFT's control characters, so "a=b" becomes "a\=b". Going byte by byte
// cannot split a character, because the bytes of a multi-byte UTF-8 sequence are all above ASCII.
// A line break becomes a space to keep each text on one line.
std::string GiftEscape(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':' || c == '\\') out.push_back('\\');
    out.push_back(c == '\n' ? ' ' : c);
  }
  return out;
}

// The percentage each of `right` correct answers earns: 3 gives "33.33333", 2 gives "50". `right`
// must be above zero, which ShapeOf ensures by rejecting questions with no right answer.
std::string Weight(int right) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", 100.0 / right);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  // The point is removed only after the zeros, as it is what stops the loop: "100.00000" becomes
  // "100." and then "100", not "1".
  if (s.back() == '.') s.pop_back();
  return s;
}

// What a question exports as: the right answer lines by kind, or why it cannot go.
struct Shape {
  QuestionKind kind;
  // Zero-based by answer, so entry 0 belongs to Lines[1]; Lines[0] is the question itself.
  std::vector<bool> right;
  int rightCount = 0;
};

std::optional<Shape> ShapeOf(const Question& q) {
  Shape s{KindOf(q.VoprNomPravOtv), {}, 0};
  const int n = q.VoprKolVariant;
  if (n <= 0) return std::nullopt;
  for (int i = 0; i < n; ++i) {
    bool r = false;
    // A single choice stores the answer's 1-based number as text, so "2" marks i = 1. A multiple
    // choice stores one '0' or '1' per answer, and each line of a typed answer is an accepted one.
    if (s.kind == QuestionKind::SingleChoice) r = q.VoprNomPravOtv == std::to_string(i + 1);
    else if (s.kind == QuestionKind::MultipleChoice) r = q.VoprNomPravOtv[static_cast<std::size_t>(i)] == '1';
    else if (s.kind == QuestionKind::TypedAnswer) r = true;
    s.right.push_back(r);
    s.rightCount += r;
  }
  if (s.kind == QuestionKind::None || s.rightCount == 0) return std::nullopt;
  return s;
}

}  // namespace

Result<std::string> ExportGift(const TestDocument& doc) {
  std::string out = "// KVIZOR: " + Cp1251ToUtf8(doc.NameProject) + "\n\n";
  // VoprMax leaves out a pending question at the end, and SlotCount keeps the index within the
  // stored ones.
  for (int qi = 0; qi < doc.VoprMax && qi < doc.SlotCount(); ++qi) {
    const Question& q = doc.Questions[static_cast<std::size_t>(qi)];
    auto shape = ShapeOf(q);
    if (!shape) {
      out += "// Вопрос " + std::to_string(qi + 1) + " не выгружен: у него нет ответов или не отмечен верный.\n\n";
      continue;
    }
    bool html = false;
    // The [html] mark is written once and covers the answers too, so one bold answer or one
    // picture switches every line of the question to HTML.
    for (int k = 0; k <= q.VoprKolVariant; ++k) html |= NeedsHtml(q.Lines[static_cast<std::size_t>(k)]);
    // LineHtml needs a list to be passed, but fills it only for plugin references.
    std::vector<EmbeddedPicture> unused;
    auto text = [&](int k) -> Result<std::string> {
      const TestLine& line = q.Lines[static_cast<std::size_t>(k)];
      if (!html) return GiftEscape(TrimmedUtf8(line.Text));
      auto h = LineHtml(line, k, qi, false, unused);
      if (!h) return h.error();
      // Escaping comes after the HTML is built, because the tags and data: addresses themselves
      // contain "=" and ":".
      return GiftEscape(h.value());
    };
    auto question = text(0);
    if (!question) return question.error();
    out += "::Вопрос " + std::to_string(qi + 1) + "::" + (html ? "[html]" : "") + question.value() + " {\n";
    for (int k = 1; k <= q.VoprKolVariant; ++k) {
      auto answer = text(k);
      if (!answer) return answer.error();
      const bool right = shape->right[static_cast<std::size_t>(k - 1)];
      switch (shape->kind) {
        case QuestionKind::SingleChoice: out += right ? "\t=" : "\t~"; break;
        case QuestionKind::MultipleChoice:
          // With three right answers each earns 33.33333%. A wrong one costs 100%, so ticking
          // every box earns nothing.
          out += right ? "\t~%" + Weight(shape->rightCount) + "%" : "\t~%-100%";
          break;
        // Only typed answers arrive here, since ShapeOf has turned away the kind None.
        default: out += "\t="; break;
      }
      out += answer.value() + "\n";
    }
    out += "}\n\n";
  }
  return out;
}

namespace {

// xmlNewTextChild escapes "&" and "<", so HTML passed as text stays text and does not become child
// elements. The new node belongs to the parent; the returned pointer is only for adding to it.
xmlNode* Add(xmlNode* parent, const char* name, const std::string& text = {}) {
  return xmlNewTextChild(parent, nullptr, BAD_CAST name, text.empty() ? nullptr : BAD_CAST text.c_str());
}

// xmlNewProp does not look for an existing attribute of that name, so set each name once per
// element.
void SetAttr(xmlNode* n, const char* name, const std::string& value) {
  xmlNewProp(n, BAD_CAST name, BAD_CAST value.c_str());
}

void AddFiles(xmlNode* holder, const std::vector<EmbeddedPicture>& files) {
  for (const EmbeddedPicture& f : files) {
    xmlNode* file = Add(holder, "file", EncodeBase64(f.bytes));
    SetAttr(file, "name", f.name);
    SetAttr(file, "path", "/");
    SetAttr(file, "encoding", "base64");
  }
}

}  // namespace

Result<std::string> ExportMoodleXml(const TestDocument& doc) {
  std::unique_ptr<xmlDoc, XmlDocFree> xml(xmlNewDoc(BAD_CAST "1.0"));
  xmlNode* quiz = xmlNewNode(nullptr, BAD_CAST "quiz");
  // From here the document owns the root and all that is added below it, so the early error
  // returns need no cleanup of their own.
  xmlDocSetRootElement(xml.get(), quiz);
  for (int qi = 0; qi < doc.VoprMax && qi < doc.SlotCount(); ++qi) {
    const Question& q = doc.Questions[static_cast<std::size_t>(qi)];
    auto shape = ShapeOf(q);
    if (!shape) {
      xmlAddChild(quiz, xmlNewComment(BAD_CAST(" Вопрос " + std::to_string(qi + 1) +
                                               " не выгружен: у него нет ответов или не отмечен верный. ")
                                          .c_str()));
      continue;
    }
    const bool typed = shape->kind == QuestionKind::TypedAnswer;
    xmlNode* question = Add(quiz, "question");
    // Single and multiple choice share the type "multichoice"; the "single" element below tells
    // them apart.
    SetAttr(question, "type", typed ? "shortanswer" : "multichoice");
    Add(Add(question, "name"), "text", "Вопрос " + std::to_string(qi + 1));
    std::vector<EmbeddedPicture> files;
    auto text = LineHtml(q.Lines[0], 0, qi, true, files);
    if (!text) return text.error();
    xmlNode* qtext = Add(question, "questiontext");
    SetAttr(qtext, "format", "html");
    Add(qtext, "text", text.value());
    AddFiles(qtext, files);
    Add(question, "defaultgrade", "1");
    if (typed) {
      // Zero makes Moodle ignore letter case when it compares the typed answer.
      Add(question, "usecase", "0");
    } else {
      Add(question, "single", shape->kind == QuestionKind::SingleChoice ? "true" : "false");
      Add(question, "shuffleanswers", "true");
      Add(question, "answernumbering", "abc");
    }
    for (int k = 1; k <= q.VoprKolVariant; ++k) {
      // The list is reused between answers; without clearing, each answer would also carry the
      // pictures of the lines before it.
      files.clear();
      const TestLine& line = q.Lines[static_cast<std::size_t>(k)];
      // A typed answer is compared with what the pupil types, so it goes out as plain text without
      // tags or pictures.
      auto answerText = typed ? Result<std::string>(TrimmedUtf8(line.Text)) : LineHtml(line, k, qi, true, files);
      if (!answerText) return answerText.error();
      const bool right = shape->right[static_cast<std::size_t>(k - 1)];
      // A wrong answer keeps "0" in a single choice but gets "-100" in a multiple choice, the same
      // weights as in GIFT.
      std::string fraction = "0";
      if (right) fraction = shape->kind == QuestionKind::MultipleChoice ? Weight(shape->rightCount) : "100";
      else if (shape->kind == QuestionKind::MultipleChoice) fraction = "-100";
      xmlNode* answer = Add(question, "answer");
      SetAttr(answer, "fraction", fraction);
      SetAttr(answer, "format", typed ? "moodle_auto_format" : "html");
      Add(answer, "text", answerText.value());
      AddFiles(answer, files);
    }
  }
  xmlChar* buffer = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(xml.get(), &buffer, &size, "UTF-8", 1);
  // The buffer stays null when libxml2 cannot serialize the tree. Otherwise it is libxml2's
  // memory, copied by its size and released with xmlFree.
  if (!buffer) return Failure{{}, "XML could not be written"};
  std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  xmlFree(buffer);
  return out;
}

}  // namespace kvizor::interchange

#include "generator/script_literal.h"

#include <string_view>

#include "document/text_util.h"

namespace kvizor {
namespace {

// The script element holding the page's JScript opens with "<!--"; inside it the browser ends the element
// at "</script" and, after a "<script", no longer at the next "</script" (HTML's script data rules).
bool BendsTheScriptElement(std::string_view rest) {
  return StartsWithNoCase(rest, "</script") || StartsWithNoCase(rest, "<script") || StartsWithNoCase(rest, "<!--");
}

bool StaysInStyleValue(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80 || b == ' ' ||
         b == '.' || b == ',' || b == '-' || b == '_' || b == '#' || b == '%';
}

void AppendCssEscape(std::string& out, unsigned char b) {
  static const char kHex[] = "0123456789abcdef";
  out += '\\';
  if (b >= 0x10) out += kHex[b >> 4];
  out += kHex[b & 0xF];
  out += ' ';  // ends the escape, so a following hex digit is not read as part of it
}

}  // namespace

std::string InScriptLiteral(const std::string& text, ScriptLiteral literal) {
  std::string out;
  out.reserve(text.size());
  const bool jscript = literal == ScriptLiteral::SingleQuotedMarkup || literal == ScriptLiteral::DoubleQuotedMarkup ||
                       literal == ScriptLiteral::DoubleQuotedComparison;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (literal == ScriptLiteral::StyleValue) {
      if (StaysInStyleValue(static_cast<unsigned char>(c)))
        out.push_back(c);
      else
        AppendCssEscape(out, static_cast<unsigned char>(c));
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (literal == ScriptLiteral::VBScriptInAttribute)
        out += ' ';
      else if (literal == ScriptLiteral::DoubleQuotedComparison)
        out += c == '\r' ? "\\r" : "\\n";
      else
        out += c == '\r' ? "&#13;" : "&#10;";
      continue;
    }
    if (jscript && c == '<' && BendsTheScriptElement(std::string_view(text).substr(i))) {
      // A backslash before an ordinary character means that character in a JScript literal.
      out += '<';
      out += '\\';
      continue;
    }
    switch (literal) {
      case ScriptLiteral::SingleQuotedMarkup:
        if (c == '\'') {
          out += "&#39;";
          continue;
        }
        if (c == '\\') {
          out += "&#92;";
          continue;
        }
        break;
      case ScriptLiteral::DoubleQuotedMarkup:
        if (c == '"') {
          out += "&quot;";
          continue;
        }
        if (c == '\\') {
          out += "&#92;";
          continue;
        }
        break;
      case ScriptLiteral::DoubleQuotedComparison:
        if (c == '"') {
          out += "&quot;";
          continue;
        }
        if (c == '\\') {
          out += "\\\\";
          continue;
        }
        break;
      case ScriptLiteral::VBScriptInAttribute:
        if (c == '"') {
          out += "&quot;&quot;";
          continue;
        }
        if (c == '&') {
          out += "&amp;";
          continue;
        }
        break;
      case ScriptLiteral::StyleValue:
        break;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace kvizor

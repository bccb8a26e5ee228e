#include "generator/script_literal.h"

namespace kvizor {

std::string InScriptLiteral(const std::string& text, ScriptLiteral literal) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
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
        break;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace kvizor

#pragma once
// The libxml2 pieces the HTML reduction and the Moodle XML reader and writer share.

#include <libxml/tree.h>

#include <string>

namespace kvizor::interchange {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The attribute's value (UTF-8); empty when the element has none.
inline std::string XmlAttribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

}  // namespace kvizor::interchange

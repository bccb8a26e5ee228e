#include "interchange/scorm_package.h"

#include <libxml/tree.h>

#include <memory>

#include "browser/layer.h"
#include "browser/scorm_reporter.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/file_names.h"
#include "document/jpeg.h"
#include "document/summary_text.h"
#include "document/text_util.h"
#include "generator/generation.h"
#include "interchange/xml_support.h"
#include "interchange/zip_writer.h"
#include "server/page_charset.h"

namespace kvizor::interchange {
namespace {

constexpr const char* kOrganizationId = "KVIZOR-ORGANIZATION";
constexpr const char* kItemId = "KVIZOR-ITEM";
constexpr const char* kResourceId = "KVIZOR-SCO";

// Nobody unpacks a package outside a platform, so the page names its own character set: the platform
// serves it as a file of the package, with whatever type its own server gives.
constexpr const char* kCharsetElement = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n";

struct PackedFile {
  std::string name;  // UTF-8
  std::string bytes;
  ZipMethod method;
};

// A title for the platform's course list: the theme, without the control characters XML cannot hold.
std::string TitleOf(const TestDocument& doc, const std::string& pageName) {
  std::string title = Cp1251ToUtf8(doc.Phrases.Zagolovok);
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  const auto first = title.find_first_not_of(' ');
  if (first == std::string::npos) return pageName.substr(0, pageName.rfind('.'));
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

std::string PageNameOf(const TestDocument& doc) {
  const std::string name = Cp1251ToUtf8(doc.NameProject) + ".htm";
  return !doc.NameProject.empty() && IsSafeZipName(name) ? name : kScormFallbackPageName;
}

// The page as the generation run writes it, with the scripts the package carries put where the classroom
// server puts its layer: first in the head, before any script of the page's own.
Result<std::string> PageOf(const TestDocument& doc, const FontCatalog& fonts) {
  TestDocument copy = doc;
  copy.ProjectFolder.clear();  // the page's text only: no picture file of the project is touched
  ScriptTexts texts;
  if (Status failed = RunGeneration(copy, fonts, texts)) return failed.error();
  const std::string page = JoinLines(texts.PageScript);
  const auto at = browser::LayerInsertOffset(page);
  if (!at) return Failure{{}, "the page has no <head> line for its scripts"};
  std::string head;
  if (!server::DeclaresCharset(std::string_view(page).substr(0, server::kCharsetPrescanBytes))) head += kCharsetElement;
  head += browser::ScriptReferenceElement(kScormLayerName);
  head += browser::ScriptReferenceElement(kScormReporterName);
  return browser::InsertElementsAt(page, *at, head);
}

// The picture files a save writes beside the page: one per slot that holds a picture, and the background.
Status AddPictures(const TestDocument& doc, std::vector<PackedFile>& files) {
  const std::string folder = std::string(kImagesFolderName) + "/";
  auto add = [&](const std::string& nameUtf8, const PicturePtr& picture) -> Status {
    // A picture whose file could not be read when the project was opened has nothing to pack.
    if (!picture || picture->pixels.empty()) return std::nullopt;
    auto bytes = JpegBytesOf(*picture);
    if (!bytes) return Failure{nameUtf8, bytes.error().reason};
    // JPEG data does not shrink; it is stored as it is.
    files.push_back({folder + nameUtf8, std::move(bytes.value()), ZipMethod::Stored});
    return std::nullopt;
  };
  const std::string suffix = VariantSuffixOf(doc);
  for (int q = 0; q < doc.VoprMax && q < doc.SlotCount(); ++q) {
    const Question& question = doc.Questions[static_cast<std::size_t>(q)];
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const TestLine& line = question.Lines[static_cast<std::size_t>(k)];
      for (const SlotList::Entry& e : line.Pictures.Filled()) {
        if (e.index >= line.Text.size()) break;
        if (!e.slot.HasPicture()) continue;
        const std::string stem = PictureStemOf(k, q, static_cast<int>(e.index), suffix);
        if (Status s = add(Cp1251ToUtf8(stem) + ".jpg", e.slot.Bitmap)) return s;
      }
    }
  }
  if (doc.Background.PicturePresent)
    if (Status s = add(kBackgroundPictureName, doc.Background.Picture)) return s;
  return std::nullopt;
}

xmlNode* AddText(xmlNode* parent, xmlNs* ns, const char* name, const std::string& text) {
  return xmlNewTextChild(parent, ns, BAD_CAST name, BAD_CAST text.c_str());
}

Result<std::string> ManifestOf(const std::string& title, const std::vector<PackedFile>& files) {
  std::unique_ptr<xmlDoc, XmlDocFree> xml(xmlNewDoc(BAD_CAST "1.0"));
  xmlNode* manifest = xmlNewNode(nullptr, BAD_CAST "manifest");
  xmlDocSetRootElement(xml.get(), manifest);
  xmlNs* ims = xmlNewNs(manifest, BAD_CAST "http://www.imsproject.org/xsd/imscp_rootv1p1p2", nullptr);
  xmlNs* adlcp = xmlNewNs(manifest, BAD_CAST "http://www.adlnet.org/xsd/adlcp_rootv1p2", BAD_CAST "adlcp");
  xmlSetNs(manifest, ims);
  xmlNewProp(manifest, BAD_CAST "identifier", BAD_CAST "KVIZOR-MANIFEST");
  xmlNewProp(manifest, BAD_CAST "version", BAD_CAST "1.0");

  xmlNode* metadata = xmlNewChild(manifest, ims, BAD_CAST "metadata", nullptr);
  AddText(metadata, ims, "schema", "ADL SCORM");
  AddText(metadata, ims, "schemaversion", "1.2");

  xmlNode* organizations = xmlNewChild(manifest, ims, BAD_CAST "organizations", nullptr);
  xmlNewProp(organizations, BAD_CAST "default", BAD_CAST kOrganizationId);
  xmlNode* organization = xmlNewChild(organizations, ims, BAD_CAST "organization", nullptr);
  xmlNewProp(organization, BAD_CAST "identifier", BAD_CAST kOrganizationId);
  AddText(organization, ims, "title", title);
  xmlNode* item = xmlNewChild(organization, ims, BAD_CAST "item", nullptr);
  xmlNewProp(item, BAD_CAST "identifier", BAD_CAST kItemId);
  xmlNewProp(item, BAD_CAST "identifierref", BAD_CAST kResourceId);
  xmlNewProp(item, BAD_CAST "isvisible", BAD_CAST "true");
  AddText(item, ims, "title", title);

  // A file's place is a URL: a Cyrillic name stands percent-encoded, as a browser asks for it.
  auto href = [](const std::string& name) { return PercentEncoded(name, "/"); };
  xmlNode* resources = xmlNewChild(manifest, ims, BAD_CAST "resources", nullptr);
  xmlNode* resource = xmlNewChild(resources, ims, BAD_CAST "resource", nullptr);
  xmlNewProp(resource, BAD_CAST "identifier", BAD_CAST kResourceId);
  xmlNewProp(resource, BAD_CAST "type", BAD_CAST "webcontent");
  xmlNewNsProp(resource, adlcp, BAD_CAST "scormtype", BAD_CAST "sco");
  xmlNewProp(resource, BAD_CAST "href", BAD_CAST href(files.front().name).c_str());
  for (const PackedFile& f : files) {
    xmlNode* file = xmlNewChild(resource, ims, BAD_CAST "file", nullptr);
    xmlNewProp(file, BAD_CAST "href", BAD_CAST href(f.name).c_str());
  }

  xmlChar* buffer = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(xml.get(), &buffer, &size, "UTF-8", 1);
  if (!buffer) return Failure{{}, "the manifest could not be written"};
  std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  xmlFree(buffer);
  return out;
}

}  // namespace

Result<ScormPackage> BuildScormPackage(const TestDocument& doc, const FontCatalog& fonts, std::time_t modified) {
  ScormPackage package;
  package.pageName = PageNameOf(doc);
  auto page = PageOf(doc, fonts);
  if (!page) return page.error();
  std::vector<PackedFile> files;
  files.push_back({package.pageName, std::move(page.value()), ZipMethod::Deflated});
  files.push_back({kScormLayerName, browser::AsciiScript(browser::LayerSource()), ZipMethod::Deflated});
  files.push_back({kScormReporterName, browser::AsciiScript(browser::ScormReporterSource()), ZipMethod::Deflated});
  if (Status s = AddPictures(doc, files)) return s.error();

  auto manifest = ManifestOf(TitleOf(doc, package.pageName), files);
  if (!manifest) return manifest.error();
  ZipWriter zip(modified);
  if (Status s = zip.Add(kScormManifestName, manifest.value(), ZipMethod::Deflated)) return s.error();
  for (const PackedFile& f : files) {
    if (Status s = zip.Add(f.name, f.bytes, f.method)) return s.error();
    package.files.push_back(f.name);
  }
  package.zip = zip.Finish();
  return package;
}

Status WriteScormPackage(const TestDocument& doc, const FontCatalog& fonts, const std::string& pathUtf8) {
  auto package = BuildScormPackage(doc, fonts);
  if (!package) return package.error();
  return WriteFileAtomically(pathUtf8, package.value().zip);
}

}  // namespace kvizor::interchange

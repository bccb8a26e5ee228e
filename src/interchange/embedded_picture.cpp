/*
 * Turns picture bytes found in an imported file into pictures, and holds the base64 and markup
 * checks that go with them. DecodeEmbeddedPicture picks the decoder by the leading bytes, not by a
 * file name or declared type. A failure comes back as a null picture with a Russian reason in why.
 * PictureCache::Decode stands in front of it, so equal bytes are decoded once. FindCrowdedTag and
 * the base64 functions work on plain text and keep no state.
 */
#include <png.h>

#include <cstring>

#include "document/jpeg.h"
#include "interchange/import_support.h"

namespace kvizor::interchange {
namespace {

// An embedded picture's header must not make us allocate gigabytes: the same bound the project's own
// pictures have.
constexpr long long kMaxPixels = 40LL * 1000 * 1000;

PicturePtr DecodePng(std::string_view bytes, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    why = "повреждённый рисунок PNG";
    return nullptr;
  }
  // The product is taken in 64 bits because two 32-bit sizes could overflow. Exactly 40,000,000
  // pixels, such as 8000 by 5000, still pass. The bound also keeps each side within int for the
  // casts below.
  if (static_cast<long long>(image.width) * image.height > kMaxPixels || image.width == 0 || image.height == 0) {
    png_image_free(&image);
    why = "слишком большой рисунок";
    return nullptr;
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: three bytes
  // per pixel here, so 10 by 10 needs 300.
  image.format = PNG_FORMAT_RGB;
  RasterImage raster;
  raster.width = static_cast<int>(image.width);
  raster.height = static_cast<int>(image.height);
  raster.rgb.resize(PNG_IMAGE_SIZE(image));
  // Transparent parts stand on white, as they do on a page.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, raster.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    why = "повреждённый рисунок PNG";
    return nullptr;
  }
  return MakePicture(std::move(raster));
}

}  // namespace

PicturePtr DecodeEmbeddedPicture(std::string_view bytes, std::string& why) {
  // A JPEG picture is made from both the decoded pixels and a copy of the original bytes.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8) {
    auto decoded = DecodeJpeg(bytes);
    if (decoded.ok()) return MakePictureFromJpeg(std::move(decoded.value()), std::string(bytes));
    why = "повреждённый рисунок JPEG";
    return nullptr;
  }
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(bytes, why);
  why = "рисунок в формате, который программа не читает (нужен JPEG или PNG)";
  return nullptr;
}

PicturePtr PictureCache::Decode(std::string_view bytes, std::string& why) {
  // The key is the whole content. A failed decode stays in the cache too, as a null picture with
  // its reason, so a broken picture used many times is tried once. The caller's why is overwritten
  // on success as well.
  auto [it, added] = byBytes_.try_emplace(std::string(bytes));
  if (added) it->second.picture = DecodeEmbeddedPicture(bytes, it->second.why);
  why = it->second.why;
  return it->second.picture;
}

// Returns the offset of the first "<" whose element has more than kMaxAttributesPerElement
// attributes, or npos. Closing tags and comments are passed over, because no letter follows their
// "<". In "<a b=1 c>" it counts two attributes, b and c.
std::size_t FindCrowdedTag(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
                                    static_cast<unsigned char>(c) >= 0x80; };
  std::size_t i = 0;
  while ((i = s.find('<', i)) != std::string_view::npos) {
    const std::size_t tag = i++;
    if (i >= s.size() || !letter(s[i])) continue;
    while (i < s.size() && !space(s[i]) && s[i] != '>' && s[i] != '/') ++i;  // the element's name
    std::size_t attributes = 0;
    while (i < s.size() && s[i] != '>' && s[i] != '<') {
      if (space(s[i]) || s[i] == '/') {
        ++i;
        continue;
      }
      if (++attributes > kMaxAttributesPerElement) return tag;
      while (i < s.size() && !space(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '<') ++i;
      while (i < s.size() && space(s[i])) ++i;
      if (i >= s.size() || s[i] != '=') continue;
      ++i;
      while (i < s.size() && space(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        // A quoted value is skipped whole, so a ">" inside it does not end the tag; an unclosed
        // quote runs to the end of the text.
        const std::size_t close = s.find(s[i], i + 1);
        i = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        while (i < s.size() && !space(s[i]) && s[i] != '>') ++i;
      }
    }
  }
  return std::string_view::npos;
}

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Accepts "-" and "_" of the URL variant beside "+" and "/"; -1 marks a character outside both
// alphabets.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}
}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = Base64Value(c);
    // Only whitespace and more "=" may follow the first "=". Missing padding is accepted.
    if (v < 0 || padding) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    // For "QUI=" the values 16 and 20 make 12 bits, which give "A" and leave 4; the value 8 makes
    // 10 bits, which give "B". The 2 bits left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  // One byte left over gives two letters and "==", two bytes give three letters and "=": "AB"
  // becomes "QUI=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kvizor::interchange

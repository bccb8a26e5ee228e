#include "document/summary_text.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/file_names.h"
#include "document/grade_scale.h"
#include "document/jpeg.h"
#include "document/packed_code.h"
#include "document/save_journal.h"
#include "document/text_util.h"

namespace kvizor {

const std::string& DamagedFileMessage() {
  static const std::string m = Win("Извините, файл с данными испорчен.");
  return m;
}
const std::string& MissingPictureMessage() {
  static const std::string m = Win("Извините, однин из графических файлов отсутствует. Введите далее его повторно.");
  return m;
}
const std::string& UndecodedPictureMessage() {
  static const std::string m = Win(
      "Извините, некоторые рисунки слишком велики или повреждены, и показать их нельзя. Они остаются в проекте "
      "и сохраняются без изменений.");
  return m;
}
const std::string& MissingBackgroundMessage() {
  static const std::string m = Win("Извините, файл с рисунком фона отсутствует. Введите далее его повторно.");
  return m;
}
std::string MissingFontMessage(const std::string& fontName) {
  return Win("Извините, в системе отсутствует шрифт ") + fontName + Win(". Он заменён на Arial.");
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

namespace {
// The loader reads fields in place; copying 44 000 lines of a large test into strings first would cost
// more than the reading itself.
std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = nl;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}
}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

// ---------------------------------------------------------------- writer

namespace {

std::string BackgroundLine(const PageBackground& bg) {
  std::string line = bg.ColourOn ? std::to_string(bg.ColourIndex) : std::string();
  line += '.';
  line += bg.PicturePresent ? '1' : '0';
  line += bg.Bind ? '1' : '0';
  return line;
}

// Writes a picture's file unless the file already holds exactly these bytes: re-saving a project then
// costs a read instead of a write and flush per picture.
Status StorePicture(const FolderHandle& images, const std::string& name, const Picture& picture) {
  auto bytes = JpegBytesOf(picture);
  if (!bytes) return Failure{JoinPath(images.path(), name), bytes.error().reason};
  const std::string& data = bytes.value();
  auto existing = images.ReadWholeFile(name, data.size());
  if (existing && existing.value() == data) return std::nullopt;
  // The folder is flushed once for all pictures, by the save before it commits.
  return images.WriteFileAtomically(name, data, false);
}

// A whole number written without sign or leading zero, as std::to_string writes it.
std::optional<int> CanonicalNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The slot a picture file of this VariantSuffix belongs to, by its name: "I_" line "_" question "_"
// 2 x slot, the suffix, ".jpg"; exactly the names PictureStemOf gives.
struct SlotPlace {
  int question, line;
  std::size_t slot;
};
std::optional<SlotPlace> SlotOfFileName(std::string_view name, std::string_view suffixUtf8) {
  if (!name.starts_with("I_") || !name.ends_with(".jpg")) return std::nullopt;
  name.remove_suffix(4);
  if (!name.ends_with(suffixUtf8)) return std::nullopt;
  name.remove_suffix(suffixUtf8.size());
  name.remove_prefix(2);
  const auto u1 = name.find('_');
  const auto u2 = u1 == std::string_view::npos ? u1 : name.find('_', u1 + 1);
  if (u2 == std::string_view::npos) return std::nullopt;
  auto line = CanonicalNumber(name.substr(0, u1));
  auto question = CanonicalNumber(name.substr(u1 + 1, u2 - u1 - 1));
  auto position = CanonicalNumber(name.substr(u2 + 1));
  if (!line || !question || !position || *position % 2 != 0) return std::nullopt;
  return SlotPlace{*question, *line, static_cast<std::size_t>(*position / 2)};
}

// The picture files of the project's Images folder that a slot without a picture may have to give up,
// by line. Listing the folder once spares a look-up for every character of every line.
using FilesByLine = std::map<std::pair<int, int>, std::vector<std::pair<std::size_t, std::string>>>;
FilesByLine PictureFilesByLine(const FolderHandle& images, const std::string& suffix) {
  FilesByLine files;
  const std::string suffixUtf8 = Cp1251ToUtf8(suffix);
  for (std::string& name : images.Names()) {
    auto place = SlotOfFileName(name, suffixUtf8);
    if (place) files[{place->question, place->line}].emplace_back(place->slot, std::move(name));
  }
  return files;
}

// The pictures without pixels of one save and where their bytes come from. A picture that moves to
// another slot is copied from the file its old slot named; when that file is itself overwritten by this
// save (a picture moved up by one character onto the next one's place), its bytes are read before
// anything is written.
class UndecodedCopies {
 public:
  UndecodedCopies(const TestDocument& doc, const FolderHandle* project, const std::string& suffix) : project_(project) {
    if (!project_) return;
    std::set<std::string> targets;
    std::vector<std::pair<const UndecodedFile*, std::string>> undecoded;
    const int n = std::min(doc.VoprMax, doc.SlotCount());
    for (int q = 0; q < n; ++q)
      for (int k = 0; k < kLinesPerQuestion; ++k) {
        const TestLine& line = doc.Questions[static_cast<std::size_t>(q)].Lines[static_cast<std::size_t>(k)];
        for (const SlotList::Entry& e : line.Pictures.Filled()) {
          if (e.index >= line.Text.size() || !e.slot.HasPicture() || !e.slot.Bitmap) continue;
          const std::string name = Cp1251ToUtf8(PictureStemOf(k, q, static_cast<int>(e.index), suffix)) + ".jpg";
          targets.insert(name);
          if (e.slot.Bitmap->IsUndecoded()) undecoded.emplace_back(e.slot.Bitmap->undecoded.get(), name);
        }
      }
    for (const auto& [file, target] : undecoded)
      if (IsHere(*file) && file->name != target && targets.count(file->name) && !early_.count(file))
        if (auto bytes = Read(*file)) early_[file] = std::move(*bytes);
  }

  // Puts the file of an undecoded picture at `name` in `images`, its bytes unchanged.
  Status Store(const FolderHandle& images, const std::string& name, const UndecodedFile& file) {
    if (IsHere(file) && file.name == name) return std::nullopt;  // already where it belongs
    std::optional<std::string> bytes;
    if (auto it = early_.find(&file); it != early_.end()) {
      bytes = it->second;
    } else {
      bytes = Read(file);
    }
    // A file that is gone has nothing to copy; the slot keeps its place.
    if (!bytes) return std::nullopt;
    auto existing = images.ReadWholeFile(name, bytes->size());
    if (existing && existing.value() == *bytes) return std::nullopt;
    return images.WriteFileAtomically(name, *bytes, false);
  }

 private:
  bool IsHere(const UndecodedFile& file) {
    auto [it, fresh] = here_.try_emplace(file.folderUtf8, false);
    if (fresh)
      if (auto folder = FolderHandle::Open(file.folderUtf8)) it->second = folder.value().IsSameFolder(*project_);
    return it->second;
  }
  static std::optional<std::string> Read(const UndecodedFile& file) {
    auto folder = FolderHandle::Open(file.folderUtf8);
    if (!folder) return std::nullopt;
    auto images = folder.value().Sub(kImagesFolderName, false);
    if (!images) return std::nullopt;
    auto bytes = images.value().ReadWholeFile(file.name, std::size_t(1) << 30);
    if (!bytes) return std::nullopt;
    return std::move(bytes.value());
  }

  const FolderHandle* project_;
  std::map<std::string, bool> here_;  // by folder path: the project folder being written
  std::map<const UndecodedFile*, std::string> early_;
};

}  // namespace

void RelocateUndecodedPictures(const TestDocument& doc, const std::string& projectFolderUtf8) {
  const std::string suffix = VariantSuffixOf(doc);
  const int n = std::min(doc.VoprMax, doc.SlotCount());
  for (int q = 0; q < n; ++q)
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const TestLine& line = doc.Questions[static_cast<std::size_t>(q)].Lines[static_cast<std::size_t>(k)];
      for (const SlotList::Entry& e : line.Pictures.Filled()) {
        if (e.index >= line.Text.size() || !e.slot.HasPicture() || !e.slot.Bitmap || !e.slot.Bitmap->IsUndecoded())
          continue;
        UndecodedFile& file = *e.slot.Bitmap->undecoded;
        file.folderUtf8 = projectFolderUtf8;
        file.name = Cp1251ToUtf8(PictureStemOf(k, q, static_cast<int>(e.index), suffix)) + ".jpg";
      }
    }
}

Status WriteSummaryText(const TestDocument& doc, const FontCatalog& fonts, const SummaryWriteOptions& options,
                        std::vector<std::string>& lines) {
  lines.clear();
  if (options.progress) options.progress(0, 100);
  const std::string suffix = VariantSuffixOf(doc);
  const int n = std::min(doc.VoprMax, doc.SlotCount());
  lines.reserve(kSummaryHeaderLines + static_cast<std::size_t>(kSummaryLinesPerQuestion) * n);

  lines.push_back(kSummaryFormatTag);
  lines.push_back(std::to_string(n));
  lines.push_back(doc.Phrases.Zagolovok);
  lines.push_back(doc.Phrases.ZagolovokTime);
  lines.push_back(doc.Phrases.ZagolovokError);
  lines.push_back(doc.Phrases.ZagolovokTrue);
  lines.push_back(doc.Phrases.ZagolovokIndexFile);
  lines.push_back(doc.CBVariant ? "1" : "0");
  lines.push_back(BackgroundLine(doc.Background));
  lines.push_back(BoundaryText(doc.Grades.P12));
  lines.push_back(BoundaryText(doc.Grades.P23));
  lines.push_back(BoundaryText(doc.Grades.P34));
  lines.push_back(BoundaryText(doc.Grades.P45));
  for (const auto& t : doc.Grades.Texts) lines.push_back(t);

  const bool writeFiles = !options.pictureFolder.empty();
  // The pictures are reached through the project folder's own descriptors: a link standing at "Images"
  // or at a picture's name leads nothing outside the folder.
  std::optional<FolderHandle> project, images;
  FilesByLine existing;
  if (writeFiles) {
    if (auto opened = FolderHandle::Open(options.pictureFolder)) {
      project = std::move(opened.value());
      if (auto sub = project->Sub(kImagesFolderName, false)) {
        images = std::move(sub.value());
        existing = PictureFilesByLine(*images, suffix);
      }
    }
  }
  std::vector<std::string> removed;
  UndecodedCopies undecoded(doc, project ? &*project : nullptr, suffix);
  for (int q = 0; q < n; ++q) {
    const Question& question = doc.Questions[static_cast<std::size_t>(q)];
    lines.push_back(std::to_string(question.VoprKolVariant));
    lines.push_back(question.VoprNomPravOtv);
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const TestLine& line = question.Lines[static_cast<std::size_t>(k)];
      lines.push_back(std::to_string(line.Format.Nachert));
      lines.push_back(std::to_string(line.Format.Vyravniv));
      lines.push_back(fonts.FontNameOf(line.Format.Shrift));
      lines.push_back(TwoDigits(line.Format.Razmer));
      lines.push_back(TwoDigits(std::to_string(line.Format.ColorShrift)));
      // Walks the stored slots only: the characters between them stand for empty slots, one "/" each.
      std::string pictures;
      const std::size_t length = line.Text.size();
      std::size_t next = 0;  // the first character whose entry is not written yet
      for (const SlotList::Entry& entry : line.Pictures.Filled()) {
        if (entry.index >= length) break;
        if (!entry.slot.HasPicture()) continue;
        pictures.append(entry.index - next, '/');
        next = entry.index + 1;
        const std::string stem = PictureStemOf(k, q, static_cast<int>(entry.index), suffix);
        pictures += stem;
        pictures += '.';
        pictures += std::to_string(entry.slot.Width);
        pictures += '.';
        pictures += std::to_string(entry.slot.Height);
        pictures += '.';
        // A slot whose file could not be read when the project was opened has nothing to store; one whose
        // file could not be decoded has that file copied as it is.
        const bool undecodedPicture = entry.slot.Bitmap && entry.slot.Bitmap->IsUndecoded();
        if (writeFiles && entry.slot.Bitmap && (!entry.slot.Bitmap->pixels.empty() || undecodedPicture)) {
          if (!images) {
            if (!project) {
              auto opened = FolderHandle::Open(options.pictureFolder);
              if (!opened) return opened.error();
              project = std::move(opened.value());
            }
            auto sub = project->Sub(kImagesFolderName, true);
            if (!sub) return sub.error();
            images = std::move(sub.value());
          }
          const std::string name = Cp1251ToUtf8(stem) + ".jpg";
          if (undecodedPicture) {
            if (Status s = undecoded.Store(*images, name, *entry.slot.Bitmap->undecoded)) return s;
          } else if (Status s = StorePicture(*images, name, *entry.slot.Bitmap)) {
            return s;
          }
        }
      }
      pictures.append(length - std::min(next, length), '/');
      if (auto files = existing.find({q, k}); files != existing.end()) {
        for (const auto& [slot, name] : files->second)
          if (slot < length && !line.Pictures[slot].HasPicture()) removed.push_back(name);
      }
      lines.push_back(line.Text);
      lines.push_back(std::move(pictures));
    }
    if (options.progress && (q % 16 == 15 || q == n - 1)) options.progress((q + 1) * 100 / n, 100);
  }
  if (options.removals) {
    options.removals->insert(options.removals->end(), removed.begin(), removed.end());
  } else if (images) {
    // A failed deletion leaves a stray file and nothing worse; the save goes on.
    for (const std::string& name : removed) images->RemoveFileIfExists(name);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- loader

namespace {

struct Damaged {};  // thrown inside the loader only, caught at its top


class Reader {
 public:
  Reader(const std::vector<std::string_view>& lines, const std::string& folder, TestDocument& doc,
         const FontCatalog& fonts, LoadReporter& reporter, std::size_t pictureBudget)
      : lines_(lines), folder_(folder), doc_(doc), fonts_(fonts), reporter_(reporter), pictureBudget_(pictureBudget) {
    // Pictures are read through the project folder's own descriptors, and a link is never followed: a
    // linked "Images" gives no pictures, a linked picture counts as missing.
    if (folder_.empty()) return;
    if (auto project = FolderHandle::Open(folder_))
      if (auto images = project.value().Sub(kImagesFolderName, false)) images_ = std::move(images.value());
  }

  void Run(const ProgressFn& progress) {
    const int n = Number(2);
    // The count decides how many blocks are read. A text shorter than the count fails only where a line
    // is missing, so the messages of everything read before that still come, in their order.
    if (n > kMaxQuestions) throw Damaged{};
    doc_.Questions.reserve(static_cast<std::size_t>(std::max(n, 1)));
    doc_.Phrases.Zagolovok = Line(3);
    doc_.Phrases.ZagolovokTime = Line(4);
    doc_.Phrases.ZagolovokError = Line(5);
    doc_.Phrases.ZagolovokTrue = Line(6);
    doc_.Phrases.ZagolovokIndexFile = Line(7);
    doc_.CBVariant = Line(8) != "0";
    ReadBackground(Line(9));
    doc_.Grades.P12 = Number(10);
    doc_.Grades.P23 = Number(11);
    doc_.Grades.P34 = Number(12);
    doc_.Grades.P45 = Number(13);
    for (int i = 0; i < 5; ++i) doc_.Grades.Texts[static_cast<std::size_t>(i)] = std::string(Line(14 + i));

    for (int p = 0; p < n; ++p) {
      if (p > 0) {
        AppendQuestion(doc_);
        doc_.VoprTek += 1;
        doc_.VoprMax += 1;
      }
      ReadQuestion(p);
      if (progress && (p % 16 == 15 || p == n - 1)) progress(p + 1, n);
    }
    doc_.VoprMax += 1;
  }

 private:
  std::string_view Line(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) throw Damaged{};
    return lines_[static_cast<std::size_t>(number - 1)];
  }
  int Number(int number) const {
    auto v = ParseWholeNumber(Line(number));
    if (!v) throw Damaged{};
    return *v;
  }

  void ReadBackground(std::string_view line) {
    const auto dot = line.find('.');
    const std::string_view before = line.substr(0, dot);
    if (!before.empty()) {
      auto colour = ParseWholeNumber(before);
      if (!colour) throw Damaged{};
      doc_.Background.ColourIndex = *colour;
      doc_.Background.ColourOn = true;
    }
    const std::string_view after = dot == std::string_view::npos ? std::string_view() : line.substr(dot + 1);
    if (after == "10" || after == "11") {
      doc_.Background.PicturePresent = true;
      doc_.Background.BindEnabled = true;
      if (after == "11") doc_.Background.Bind = true;
      doc_.Background.Picture = ReadPicture(kBackgroundPictureName);
      if (!doc_.Background.Picture) reporter_.Message(MissingBackgroundMessage());
    }
  }

  // Each file is decoded once per load, however many slots name it, and all of them share the picture.
  // What the pictures of one project may take in memory is bounded as a whole: a handful of tiny files
  // whose headers claim huge frames must not add up to gigabytes.
  //
  // A file that is there but cannot be decoded within that budget (or at all) is not missing: its slot
  // keeps a picture without pixels that names the file, and the next save copies the file unchanged
  // instead of deleting it. Only a file that is not there (or is no regular file) is missing.
  PicturePtr ReadPicture(const std::string& name) {
    if (!images_.valid()) return nullptr;
    if (auto known = pictures_.find(name); known != pictures_.end()) return known->second;
    PicturePtr& picture = pictures_[name];
    if (!images_.HasFile(name)) return nullptr;
    constexpr std::size_t kMaxPictureFile = 64u << 20;
    auto bytes = images_.ReadWholeFile(name, std::min(kMaxPictureFile, pictureBudget_));
    std::optional<RasterImage> pixels;
    if (bytes) {
      const std::size_t fileBytes = bytes.value().size();
      const long long pixelsLeft = static_cast<long long>((pictureBudget_ - fileBytes) / 3);
      if (auto decoded = DecodeJpeg(bytes.value(), std::min(kMaxPicturePixels, pixelsLeft))) {
        pictureBudget_ -= fileBytes + decoded.value().rgb.size();
        picture = MakePictureFromJpeg(std::move(decoded.value()), std::move(bytes.value()));
        return picture;
      }
    }
    picture = MakeUndecodedPicture(folder_, name);
    if (!reportedUndecoded_) {
      reporter_.Message(UndecodedPictureMessage());
      reportedUndecoded_ = true;
    }
    return picture;
  }

  // A stem comes from the file: it may name nothing outside the Images folder.
  static bool IsSafeStem(const std::string& stem) {
    if (stem.empty() || stem.find("..") != std::string::npos) return false;
    for (char c : stem) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
  }

  void ReadQuestion(int p) {
    const int base = kSummaryHeaderLines + kSummaryLinesPerQuestion * p + 1;
    Question& q = doc_.Questions[static_cast<std::size_t>(p)];
    const int answers = Number(base);
    if (answers > kMaxAnswerLines) throw Damaged{};
    q.VoprKolVariant = answers;
    q.VoprNomPravOtv = std::string(Line(base + 1));
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const int lb = base + 2 + 7 * k;
      TestLine& line = q.Lines[static_cast<std::size_t>(k)];
      ReadText(line, Line(lb + 5), Line(lb + 6));
      line.Format.Nachert = Number(lb);
      line.Format.Vyravniv = Number(lb + 1);
      line.Format.Shrift = FontIndexOf(Line(lb + 2));
      // The size is a number like the others; held as its plain decimal text, "07" is "7" again and a
      // size the controls do not offer (11, say) stays the number it is.
      line.Format.Razmer = std::to_string(Number(lb + 3));
      line.Format.ColorShrift = Number(lb + 4);
    }
  }

  int FontIndexOf(std::string_view view) {
    const std::string name(view);
    if (auto index = fonts_.IndexOfStoredName(name)) return *index;
    // Once per name: a test written on another machine may use the same font in every line.
    if (reportedFonts_.insert(name).second) reporter_.Message(MissingFontMessage(name));
    return 0;
  }

  void ReadText(TestLine& line, std::string_view text, std::string_view entries) {
    line.Text = text;
    line.Pictures.assign(text.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < text.size() && pos < entries.size(); ++i) {
      if (entries[pos] == '/') {
        ++pos;
        continue;
      }
      const std::size_t d1 = entries.find('.', pos);
      const std::size_t d2 = d1 == std::string::npos ? d1 : entries.find('.', d1 + 1);
      const std::size_t d3 = d2 == std::string::npos ? d2 : entries.find('.', d2 + 1);
      if (d3 == std::string::npos) throw Damaged{};
      const std::string stem(entries.substr(pos, d1 - pos));
      auto width = ParseWholeNumber(entries.substr(d1 + 1, d2 - d1 - 1));
      auto height = ParseWholeNumber(entries.substr(d2 + 1, d3 - d2 - 1));
      if (!width || !height) throw Damaged{};
      pos = d3 + 1;
      PicturePtr picture = IsSafeStem(stem) ? ReadPicture(Cp1251ToUtf8(stem) + ".jpg") : nullptr;
      if (!picture) {
        if (reportedPictures_.insert(stem).second) reporter_.Message(MissingPictureMessage());
        continue;
      }
      line.Pictures.Set(i, PictureSlot{std::move(picture), *width, *height});
      // The stem is not kept: it carries the variant suffix, and the name the slot's place gives it
      // is what the next save writes, so no project name piles up at every save.
    }
    NormalizeLine(line);
  }

  const std::vector<std::string_view>& lines_;
  const std::string& folder_;
  TestDocument& doc_;
  const FontCatalog& fonts_;
  LoadReporter& reporter_;
  std::set<std::string> reportedFonts_;
  std::set<std::string> reportedPictures_;
  bool reportedUndecoded_ = false;
  FolderHandle images_;
  std::map<std::string, PicturePtr> pictures_;  // by file name; null for a file that could not be read
  std::size_t pictureBudget_;
};

}  // namespace

Status LoadSummaryText(const std::string& summary, const std::string& folder, TestDocument& doc,
                       const FontCatalog& fonts, LoadReporter& reporter, const LoadOptions& options) {
  const std::vector<std::string_view> lines = SplitLineViews(summary);
  const bool variantsBefore = doc.CBVariant;
  try {
    Reader(lines, folder, doc, fonts, reporter, options.pictureBudgetBytes).Run(options.progress);
  } catch (const Damaged&) {
    // Nothing read from a damaged text survives, the variants switch included.
    ResetDocument(doc);
    doc.CBVariant = variantsBefore;
    reporter.Message(DamagedFileMessage());
    return Failure{std::string(), Cp1251ToUtf8(DamagedFileMessage())};
  }
  return std::nullopt;
}

Status LoadProjectFile(const std::string& path, TestDocument& doc, const FontCatalog& fonts, LoadReporter& reporter,
                       ScriptTexts* texts, const LoadOptions& options) {
  ResetDocument(doc, texts);
  {
    // A save that was cut off in this folder is rolled back before anything of the folder is read.
    auto folder = SplitPath(path).first;
    bool busy = false;
    const std::string note = RecoverInterruptedSave(folder.empty() ? "." : folder, &busy);
    if (!note.empty()) reporter.Message(note);
    // Reading a folder that another program is saving into would read half of each version.
    if (busy) return FolderBusyFailure(path);
  }
  constexpr std::size_t kMaxProjectFile = 256u << 20;
  auto bytes = ReadWholeFile(path, kMaxProjectFile);
  if (!bytes) {
    reporter.Message(DamagedFileMessage());
    return bytes.error();
  }
  auto unpacked = UnpackPackedCode(bytes.value(), options.progress);
  if (!unpacked) {
    reporter.Message(DamagedFileMessage());
    return Failure{path, unpacked.error().reason};
  }
  const std::string previousName = doc.NameProject, previousFolder = doc.ProjectFolder;
  auto [folder, fileName] = SplitPath(path);
  // A bare file name lies in the working folder, and so do its pictures.
  if (folder.empty()) folder = ".";
  // The name ends at the first point; a file name without one gives no name at all.
  const auto point = fileName.find('.');
  const std::string stemUtf8 = point == std::string::npos ? std::string() : fileName.substr(0, point);
  // The name is kept in the code page of the pages; a file name it cannot hold leaves the name empty,
  // so the teacher has to choose one with "Save as" before the page can be written.
  auto name = Utf8ToCp1251(stemUtf8);
  doc.NameProject = name ? *name : std::string();
  doc.ProjectFolder = folder;
  if (Status damaged = LoadSummaryText(unpacked.value(), folder, doc, fonts, reporter, options)) {
    doc.NameProject = previousName;
    doc.ProjectFolder = previousFolder;
    return Failure{path, damaged->reason};
  }
  doc.LoadedFromFile = true;
  if (texts) {
    texts->PackedCode = std::move(bytes.value());
    texts->SummaryText = SplitLines(unpacked.value());
  }
  return std::nullopt;
}

}  // namespace kvizor

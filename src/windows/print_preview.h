#pragma once
// "Файл → Печать…": the printed test in Qt's print preview, with a switch that adds the answer key. From
// the preview the teacher prints, or saves a PDF through the print dialog. The pages are the same layout
// that kvizor-cli print writes.

#include <QPrinter>
#include <QTranslator>

#include <memory>
#include <optional>

#include "document/fonts.h"
#include "document/model.h"
#include "printing/print_layout.h"

class QCheckBox;
class QPrintPreviewDialog;
class QPrintPreviewWidget;
class QWidget;

namespace kvizor::windows {

class PrintPreview {
 public:
  PrintPreview(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent);
  ~PrintPreview();
  PrintPreview(const PrintPreview&) = delete;
  PrintPreview& operator=(const PrintPreview&) = delete;

  QPrintPreviewDialog* Dialog() const { return dialog_.get(); }
  QCheckBox* KeySwitch() const { return key_; }
  QPrintPreviewWidget* Pages() const { return pages_; }
  // Lays the test out as the preview first shows it; false when it cannot be printed at all (the
  // failure's words in `whyNot`, UTF-8), and then the preview is not worth opening.
  bool Prepare(std::string* whyNot);
  int exec();

 private:
  // Nothing when this position of the switch gives no layout.
  const printing::PrintLayout* Layout();

  const TestDocument& doc_;
  const FontCatalog& fonts_;
  // The preview's and the print dialog's own captions in Russian, for as long as they are open.
  QTranslator translator_;
  bool translated_ = false;
  QPrinter printer_;
  std::unique_ptr<QPrintPreviewDialog> dialog_;
  QPrintPreviewWidget* pages_ = nullptr;
  QCheckBox* key_ = nullptr;
  // Laid out once for each position of the switch: turning it back and forth costs nothing.
  std::optional<Result<printing::PrintLayout>> layouts_[2];
};

}  // namespace kvizor::windows

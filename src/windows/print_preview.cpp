/*
 * Lays the test out for A4 paper and shows it in Qt's print preview dialog. The dialog asks for
 * its pages through paintRequested, and the handler paints the layout that fits the switch's
 * current position. Turning the switch makes the preview ask again. Prepare runs the same layout
 * step, so when it is called before exec a failure is known early and a success is reused for the
 * first painting.
 */
#include "windows/print_preview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>

#include "qtgui/print_painter.h"
#include "windows/qt_text.h"

namespace kvizor::windows {

PrintPreview::PrintPreview(const TestDocument& doc, const FontCatalog& fonts, QWidget* parent)
    : doc_(doc), fonts_(fonts), printer_(QPrinter::HighResolution) {
  // Before any widget of the dialog exists, or it keeps its English captions.
  if (translator_.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    translated_ = QCoreApplication::installTranslator(&translator_);

  printer_.setPageSize(QPageSize(QPageSize::A4));
  printer_.setPageOrientation(QPageLayout::Portrait);
  // The layout keeps its own margins, measured from the edge of the sheet.
  printer_.setFullPage(true);
  printer_.setDocName(Q(doc.Phrases.Zagolovok));

  dialog_ = std::make_unique<QPrintPreviewDialog>(&printer_, parent);
  dialog_->setObjectName(QStringLiteral("PrintPreview"));
  dialog_->setWindowTitle(QString::fromUtf8("Печать"));
  pages_ = dialog_->findChild<QPrintPreviewWidget*>();
  key_ = new QCheckBox(QString::fromUtf8("С ключом ответов"));
  key_->setObjectName(QStringLiteral("AnswerKeySwitch"));
  key_->setAccessibleDescription(QString::fromUtf8("Добавить в конце страницу с правильными ответами"));
  if (auto* toolbar = dialog_->findChild<QToolBar*>()) {
    toolbar->addSeparator();
    toolbar->addWidget(key_);
  }
  // The dialog is the context of both connections, so they end with it and `this` is not used
  // afterwards.
  QObject::connect(key_, &QCheckBox::toggled, dialog_.get(), [this] {
    if (pages_) pages_->updatePreview();
  });
  QObject::connect(dialog_.get(), &QPrintPreviewDialog::paintRequested, dialog_.get(),
                   [this](QPrinter* printer) {
                     if (const printing::PrintLayout* layout = Layout()) printing::PaintLayout(*layout, *printer);
                   });
}

PrintPreview::~PrintPreview() {
  // The dialog goes before the translator is removed, so no living caption loses its translation.
  dialog_.reset();
  if (translated_) QCoreApplication::removeTranslator(&translator_);
}

int PrintPreview::exec() { return dialog_->exec(); }

bool PrintPreview::Prepare(std::string* whyNot) {
  if (Layout()) return true;
  // Layout() has just filled this slot, so the optional holds a value, and the null result means
  // that value is an error.
  if (whyNot) *whyNot = layouts_[key_->isChecked() ? 1 : 0]->error().reason;
  return false;
}

const printing::PrintLayout* PrintPreview::Layout() {
  const bool key = key_->isChecked();
  std::optional<Result<printing::PrintLayout>>& layout = layouts_[key ? 1 : 0];
  // A failure is kept like a success and not tried again.
  if (!layout) layout.emplace(printing::LayOutWithQtFonts(doc_, fonts_, key));
  return layout->ok() ? &layout->value() : nullptr;
}

}  // namespace kvizor::windows

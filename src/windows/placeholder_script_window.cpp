// Stands in for the script window "Скрипт" until it is built.
#include "windows/placeholder_widget.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

class ScriptPlaceholder : public PlaceholderWindow, public authoring::ScriptView {
 public:
  explicit ScriptPlaceholder(QWidget* parent) : PlaceholderWindow(parent, QStringLiteral("Скрипт"), {632, 282}) {}
  void ShowText(authoring::ScriptText) override {}
  void ScriptTextsChanged() override {}
  void ShowPreview(const std::string&) override {}
};

}  // namespace

MadeWindow<authoring::ScriptView> MakeScriptWindow(QWidget* parent, const WindowContext&) {
  auto* w = new ScriptPlaceholder(parent);
  return {w, w};
}

}  // namespace kvizor::windows

// Stands in for the settings window "Настройка" until it is built.
#include "windows/placeholder_widget.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

// The overrides are empty: callers can go through the settings interface, but no state is kept and
// nothing on the panel changes.
class SettingsPlaceholder : public PlaceholderWindow, public authoring::SettingsView {
 public:
  explicit SettingsPlaceholder(QWidget* parent) : PlaceholderWindow(parent, QStringLiteral("Настройка"), {632, 282}) {}
  void WidthsToBoundaries() override {}
  void PlaceGradePanel() override {}
  void ShowProjectName(const std::string&) override {}
  void SetProjectFieldsLocked(bool) override {}
  void ShowCurrentFolder(const std::string&) override {}
  void SetBackgroundCommandsEnabled(bool) override {}
  void ReleaseFolderBrowser() override {}
};

}  // namespace

// The same object fills both members of the result, as widget and as settings interface. It is
// made as a child of parent, which deletes it.
MadeWindow<authoring::SettingsView> MakeSettingsWindow(QWidget* parent, const WindowContext&) {
  auto* w = new SettingsPlaceholder(parent);
  return {w, w};
}

}  // namespace kvizor::windows

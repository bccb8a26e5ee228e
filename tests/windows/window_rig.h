/*
 * Builds two real windows around one document and one set of script texts, and records what they
 * and the controller ask of their surroundings. Calls from the controller go through the relay,
 * which notes some of them and passes the others to whichever window is registered at that moment.
 * Calls from the settings window go to the controller or to the fakes, whose public fields a test
 * reads afterwards. The rig fixes the order in which these parts are connected and taken apart,
 * since the relay holds plain pointers to windows it does not own.
 */
#pragma once
// A settings window and a script window on a real document and file controller, without the main
// window: the rig stands in for the main window's services and relays the controller's window calls.

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/file_commands.h"
#include "authoring/window_seams.h"
#include "document/fonts.h"
#include "generator/generation.h"
#include "windows/script_window.h"
#include "windows/settings_window.h"

namespace kvizor::windows::testing {

class FakeMain : public authoring::MainWindowServices {
 public:
  // Handed out by reference, so marks changed through Marks() stay here for a test to read or
  // preset.
  authoring::LayoutMarks marks;
  std::string caption;
  std::vector<bool> variants;
  authoring::LayoutMarks& Marks() override { return marks; }
  // Fixed, and independent of Relay::scriptTab: changing that flag does not change the answer
  // here.
  authoring::MainTab CurrentTab() const override { return authoring::MainTab::Script; }
  QuestionKind KindButton() const override { return QuestionKind::SingleChoice; }
  // The choice is dropped, so KindButton() goes on answering SingleChoice.
  void SelectKindButton(QuestionKind) override {}
  void SetProgress(int, int) override {}
  void SetStatusText(const std::string&) override {}
  void SetCaption(const std::string& text) override { caption = text; }
  bool Closing() const override { return false; }
  // Appends instead of overwriting, so a test can check the number and order of the calls as well
  // as the last value.
  void VariantsChanged(bool on) override { variants.push_back(on); }
};

// The picture editor and the format controls as far as the settings window reaches them.
class FakeLayout : public authoring::QuestionLayoutView {
 public:
  int backgroundChanges = 0, overflowClears = 0;
  void SetCaption(const std::string&) override {}
  void LayoutQuestion(int) override {}
  void ShowQuestionItems(int) override {}
  void HideQuestionItems(int) override {}
  void HideSizeMarkers() override {}
  void ClearOverflow() override { ++overflowClears; }
  void BackgroundChanged() override { ++backgroundChanges; }
};

class FakeFormat : public authoring::LineFormatControls {
 public:
  std::vector<int> markers;
  void LoadLineFormat() override {}
  void ShowPageColourMarker(int index) override { markers.push_back(index); }
};

// The controller's windows: dialogs that answer No, the settings and script windows once they exist.
class Relay : public authoring::HeadlessWindows {
 public:
  // Null means that the window does not exist yet or is about to go; forwarded calls are then
  // dropped. The relay owns none of these three.
  TForm2* settings = nullptr;
  TForm5* script = nullptr;
  FakeMain* main = nullptr;
  std::vector<std::string> messages;
  std::vector<std::string> previews;

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetCaption(const std::string& text) override {
    if (main) main->SetCaption(text);
  }
  bool scriptTab = true;
  bool ScriptTabActive() override { return scriptTab; }
  void ShowPreview(const std::string& page) override {
    // Recorded before the null check, so the request is kept even when there is no script window
    // to show it.
    previews.push_back(page);
    if (script) script->ShowPreview(page);
  }
  void ScriptTextsChanged() override {
    if (script) script->ScriptTextsChanged();
  }
  void WidthsToBoundaries() override {
    if (settings) settings->WidthsToBoundaries();
  }
  void PlaceGradePanel() override {
    if (settings) settings->PlaceGradePanel();
  }
  void ShowProjectName(const std::string& name) override {
    if (settings) settings->ShowProjectName(name);
  }
  void SetProjectFieldsLocked(bool locked) override {
    if (settings) settings->SetProjectFieldsLocked(locked);
  }
  void ShowCurrentFolder(const std::string& folder) override {
    if (settings) settings->ShowCurrentFolder(folder);
  }
  void SetBackgroundCommandsEnabled(bool enabled) override {
    if (settings) settings->SetBackgroundCommandsEnabled(enabled);
  }
  void ReleaseFolderBrowser() override {
    if (settings) settings->ReleaseFolderBrowser();
  }
  void DocumentReplaced() override {
    if (settings) settings->DocumentReplaced();
  }
};

struct Rig {
  QTemporaryDir folder;
  TestDocument doc;
  ScriptTexts texts;
  FontCatalog fonts;
  // Takes the catalogue declared just above it; members are built in declaration order, so fonts
  // must stay before port.
  PageGenerationPort port{fonts};
  FakeMain main;
  FakeLayout layout;
  FakeFormat format;
  authoring::WindowSet windows;
  Relay relay;
  // Declared after everything its constructor is given, so it is destroyed before the document,
  // texts, fonts, port and relay.
  std::unique_ptr<authoring::ProjectController> controller;
  std::unique_ptr<TForm2> settings;
  std::unique_ptr<TForm5> script;

  Rig() {
    relay.main = &main;
    windows.main = &main;
    windows.layout = &layout;
    windows.format = &format;
    controller = std::make_unique<authoring::ProjectController>(doc, texts, fonts, port, relay,
                                                                folder.path().toStdString());
    settings = std::make_unique<TForm2>(nullptr, doc, *controller, main, &windows);
    // Messages from the settings window join the controller's in one list, in order of arrival.
    // The lambda keeps this, so the rig must stay at its address.
    settings->SetMessageSink([this](const QString& text) { relay.messages.push_back(text.toStdString()); });
    // Registered before Start(), so that window calls made during the start reach the settings
    // window. The script window is built afterwards, and calls meant for it during the start are
    // dropped.
    relay.settings = settings.get();
    controller->Start();
    script = std::make_unique<TForm5>(nullptr, texts);
    relay.script = script.get();
  }
  ~Rig() {
    // Both pointers are cleared before either window is destroyed, so a controller call made
    // during the teardown finds null instead of a dead window. The windows then go while the
    // controller and document they were given still exist.
    relay.settings = nullptr;
    relay.script = nullptr;
    script.reset();
    settings.reset();
  }
  // Only joins the names and creates nothing: with the folder /tmp/x, "a.qtx" gives
  // "/tmp/x/a.qtx".
  std::string Path(const std::string& name) const { return folder.path().toStdString() + "/" + name; }
};

// The offscreen platform and the browser engine's switches come before the application object.
#define KVIZOR_WINDOW_TEST_MAIN(TestClass)          \
  int main(int argc, char** argv) {                \
    kvizor::windows::PrepareWebEngine();           \
    QApplication app(argc, argv);                  \
    TestClass test;                                \
    return QTest::qExec(&test, argc, argv);        \
  }

}  // namespace kvizor::windows::testing

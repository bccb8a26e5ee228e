/*
 * Builds the main window (menus, the fixed strip of tabs, the area below for the secondary
 * windows) and keeps it in step with the model. Control runs in a circle: a widget's signal goes
 * to the model, the project controller or the document, and Render then copies their state back
 * into the widgets. The model calls Render and ShowProgress itself through the listener set in the
 * constructor. The controller is attached only after construction, so its users test for it. The
 * rest supplies the dialogs, questions and notices that the file commands need.
 */
#include "windows/main_window.h"

#include "authoring/web_server_folder.h"
#include "authoring/entered_text.h"
#include "authoring/question_files.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolTip>
#include <QWindow>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "authoring/command_history.h"
#include "document/fonts.h"
#include "windows/about_box.h"
#include "windows/accessible_names.h"
#include "windows/edit_keys.h"
#include "windows/help_window.h"
#include "windows/print_preview.h"
#include "windows/message_boxes.h"
#include "windows/qt_text.h"
#include "windows/server_tab.h"
#include "windows/up_down.h"

namespace kvizor::windows {

using authoring::MainTab;
using authoring::PageOption;
using authoring::ScriptText;
using authoring::SecondaryWindow;

namespace {

// The strip is laid out in fixed pixels: the geometries set in BuildStrip and the tab builders are
// chosen for this size and do not follow a change of it.
constexpr int kStripWidth = 635;
constexpr int kStripHeight = 129;
// Repaints of the progress bar while the thread is busy: no more often than the screen shows frames.
constexpr int kProgressFrameMs = 16;
// A file command's result stays in the status line long enough to be read, then gives the place back to
// the tab's own controls.
constexpr int kNoticeMs = 8000;

// For the UTF-8 literals of this file. Texts held in Windows-1251, such as the model's captions
// and messages, go through Q instead.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The control's internal name, for the tests; a reader hears its caption instead (accessible_names.h).
void Name(QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); }

void Hint(QWidget* w, const char* hint) { SetHint(w, U(hint)); }

// The radio buttons of the "Скрипт" tab from top to bottom: building them and rendering them both go by
// these tables, so a button always shows the choice it makes.
struct SystemButton {
  const char* name;
  const char* caption;
  const char* hint;
  PageSystem system;
};
// A row's index is also its index in system_, and the loops in BuildScriptTab and Render run over
// exactly four rows. Rows may change places freely, since each carries its own system, but a new
// row needs both loops and the array enlarged.
constexpr SystemButton kSystemButtons[] = {
    {"RBSystem4", "DHTML IE5 JScript unicode", "Динамическая страница с зашифрованными данными", PageSystem::RBSystem4},
    {"RBSystem3", "DHTML IE5 JScript ascii", "Динамическая страница с незашифрованными данными", PageSystem::RBSystem3},
    {"RBSystem1", "HTML IE5 VBScript ascii", "Последовательный тест на одной странице для IE5", PageSystem::RBSystem1},
    {"RBSystem2", "HTML IE3 VBScript ascii", "Последовательный тест на одной странице для IE3", PageSystem::RBSystem2},
};
struct ViewButton {
  const char* name;
  const char* caption;
  ScriptText text;
};
constexpr ViewButton kViewButtons[] = {
    {"RadioButton3", "скрипт для страницы", ScriptText::PageScript},
    {"RadioButton2", "код для сохранения", ScriptText::PackedCode},
    {"RadioButton1", "сводные данные", ScriptText::SummaryText},
};

// The banner of the strip: the product name on a navy band, drawn rather than loaded so it scales with
// the screen.
QPixmap BannerPixmap(QSize size, qreal ratio) {
  // The pixmap is made in device pixels and then told its ratio, so the painting below works in
  // logical units: 203 x 18 at ratio 2 is a 406 x 36 picture still drawn as 203 x 18.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, size.width(), 0);
  band.setColorAt(0, QColor(0, 0, 96));
  band.setColorAt(1, QColor(40, 70, 170));
  p.fillRect(QRect(QPoint(0, 0), size), band);
  p.setPen(QColor(255, 255, 255, 60));
  // Each stripe rises to the right by the full height. Starting at minus the height lets the first
  // one, from (-18, 18) to (0, 0) in a band 18 high, reach the top left corner, so no bare
  // triangle is left there.
  for (int x = -size.height(); x < size.width(); x += 9) p.drawLine(x, size.height(), x + size.height(), 0);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setBold(true);
  font.setPixelSize(size.height() - 4);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(font);
  const QRect text(QPoint(0, 0), size);
  p.setPen(QColor(0, 0, 40));
  // Drawn twice: first dark and one pixel down and right as a shadow, then yellow on top. The
  // order matters, or the shadow would cover the letters.
  p.drawText(text.translated(1, 1), Qt::AlignCenter, QStringLiteral("KVIZOR"));
  p.setPen(QColor(255, 220, 0));
  p.drawText(text, Qt::AlignCenter, QStringLiteral("KVIZOR"));
  return pixmap;
}

// A message box always finds a button for Escape and for its close button (here "Нет"); where that
// button would throw work away both are swallowed, so only a deliberate click answers.
class StayOpenOnEscape : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
      return true;
    // Returning true keeps the event from the box, but whoever asked for the close looks at the
    // event's accepted flag, so it must be ignored as well.
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// A line field would take Ctrl+Home and Ctrl+End for its caret; in a one-line field that is what Home
// and End do already, so while the navigator is seen they are its first and last question. Watches the
// whole application, since the key goes to whichever field has the focus.
class LineFieldJumpKeys : public QObject {
 public:
  LineFieldJumpKeys(QWidget* window, const authoring::MainWindowModel& model)
      : QObject(window), window_(window), model_(model) {}

 protected:
  // Qt sends ShortcutOverride to the focused widget before it tries the shortcuts; a widget that
  // accepts it gets the key as ordinary input. Taking the event away from the field and leaving it
  // ignored lets the JumpFirst or JumpLast action fire instead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !model_.View().navigatorVisible) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool jumpKey =
        key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
    auto* field = qobject_cast<QLineEdit*>(watched);
    // Fields in dialogs and other top-level windows keep Ctrl+Home and Ctrl+End for themselves.
    if (!jumpKey || !field || field->window() != window_) return false;
    event->ignore();
    return true;
  }

 private:
  QWidget* window_;
  const authoring::MainWindowModel& model_;
};

}  // namespace

// The order of the steps counts. BuildStrip makes the page that ServerTab is given, and the
// listener and the first Render come last, when every widget they touch exists. The document,
// model, window set and history are held by reference, so they must outlive the window.
MainWindow::MainWindow(TestDocument& doc, authoring::MainWindowModel& model, const authoring::WindowSet& windows,
                       authoring::CommandHistory& history, const ServerOptions& serverOptions, QWidget* parent)
    : QMainWindow(parent), doc_(doc), model_(model), windows_(windows), history_(history) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QStringLiteral("KVIZOR"));
  // The windows were drawn for an 8-point sans serif; fontconfig gives the desktop's own in its place.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  BuildMenus();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new QWidget(central);
  strip->setObjectName(QStringLiteral("Strip"));
  strip->setFixedSize(kStripWidth, kStripHeight);
  column->addWidget(strip, 0, Qt::AlignLeft);
  area_ = new QStackedWidget(central);
  area_->setObjectName(QStringLiteral("SecondaryWindows"));
  column->addWidget(area_, 1, Qt::AlignLeft | Qt::AlignTop);
  setCentralWidget(central);

  BuildStrip(strip);
  // The hooks are called later, at moments the server tab chooses. Those that need the controller
  // test it on each call, because Attach sets it only after this constructor has run; without it
  // the first hook answers that saving is not available and the file choice gives nothing.
  server_ = new ServerTab(
      tabs_->widget(static_cast<int>(MainTab::Server)), strip, serverOptions.port, serverOptions.listenAddress,
      ServerTab::Hooks{
          [this] { return controller_ && controller_->SaveVisible(); },
          [this](int position, int maximum) { model_.SetProgress(position, maximum); },
          [this]() -> std::optional<std::string> {
            if (!controller_) return std::nullopt;
            auto choice = ChooseOpenPath(controller_->CurrentFolder(), kvizor::OpenDialogFilter(),
                                         authoring::OpenEntry::HtmlPage);
            // A file chosen with the project file entry changes nothing.
            if (!choice || choice->entry != authoring::OpenEntry::HtmlPage) return std::nullopt;
            return choice->path;
          },
          [this](std::string& remembered, std::string& folder, std::string& name) {
            if (controller_) remembered = controller_->RememberedPagePath();
            folder = doc_.ProjectFolder;
            name = doc_.NameProject;
          },
          [this](const std::string& text) { ShowMessage(text); }});

  model_.SetListener([this] { Render(); }, [this] { ShowProgress(); });
  model_.SetHistory(&history_);
  // Started before the first Render, because ShowProgress reads the time elapsed since the last
  // repaint.
  progressPainted_.start();
  // The filter is a child of the window, and Qt drops a destroyed object from the filters of the
  // application, so it needs no removal in the destructor.
  qApp->installEventFilter(new LineFieldJumpKeys(this, model_));
  Render();
}

// The model holds callbacks that capture this window. Clearing them keeps a later change in the
// model from calling into a destroyed object.
MainWindow::~MainWindow() {
  model_.SetListener({}, {});
  model_.SetHistory(nullptr);
}

// The controller is borrowed, not owned. Until this call New, Open, Save, Save As and generation
// do nothing but render, and Exit closes without asking anyone.
void MainWindow::Attach(authoring::ProjectController& controller) { controller_ = &controller; }

QWidget* MainWindow::WindowsArea() const { return area_; }

QWidget* MainWindow::VisibleSecondaryWindow() const { return area_->currentWidget(); }

// The slot is chosen by the enum value, and the stacked area becomes the widget's parent. Render
// follows because the model may already want this window in front; it skips slots that are still
// empty.
void MainWindow::AddSecondaryWindow(SecondaryWindow which, QWidget* window) {
  secondary_[static_cast<int>(which)] = window;
  area_->addWidget(window);
  Render();
}

// ----- building ---------------------------------------------------------------------------------------

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(U("Файл"));
  file->setObjectName(QStringLiteral("MenuFile"));
  auto item = [this](QMenu* menu, const char* name, const char* caption, QStyle::StandardPixmap icon) {
    QAction* a = menu->addAction(style()->standardIcon(icon), U(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  QAction* menuNew = item(file, "MenuNewFile", "Новый", QStyle::SP_FileIcon);
  QAction* menuOpen = item(file, "MenuOpen", "Открыть", QStyle::SP_DialogOpenButton);
  QAction* menuImport = item(file, "MenuImport", "Импорт…", QStyle::SP_ArrowDown);
  QAction* menuExport = item(file, "MenuExport", "Экспорт…", QStyle::SP_ArrowUp);
  QAction* menuPrint = item(file, "MenuPrint", "Печать…", QStyle::SP_FileDialogContentsView);
  // Save and Save As are kept as members, unlike the other entries, because Render shows and hides
  // them as the model's view says.
  menuSave_ = item(file, "MenuSave", "Сохранить", QStyle::SP_DialogSaveButton);
  menuSaveAs_ = item(file, "MenuSaveAs", "Сохранить как", QStyle::SP_DriveFDIcon);
  QAction* menuExit = item(file, "MenuExit", "Выход", QStyle::SP_DialogCloseButton);
  menuNew->setShortcut(QKeySequence::New);
  menuOpen->setShortcut(QKeySequence::Open);
  menuSave_->setShortcut(QKeySequence::Save);
  menuPrint->setShortcut(QKeySequence::Print);

  // The test menu is kept for the script-font items of the format controls; it is never shown.
  menuTest_ = menuBar()->addMenu(U("Тест"));
  menuTest_->setObjectName(QStringLiteral("N6"));
  // Five blank entries and a separator come first, so the two font items stand at positions 6 and
  // 7 of the menu's action list.
  for (int i = 0; i < 5; ++i) menuTest_->addAction(QString());
  menuTest_->addSeparator();
  menuTest_->addAction(U("Русский шрифт"))->setObjectName(QStringLiteral("N10"));
  menuTest_->addAction(U("Казахский шрифт"))->setObjectName(QStringLiteral("N11"));
  // A menu in the menu bar is shown and hidden through its menu action, not through the menu
  // widget itself.
  menuTest_->menuAction()->setVisible(false);

  QMenu* help = menuBar()->addMenu(U("Справка"));
  help->setObjectName(QStringLiteral("MenuHelp"));
  QAction* contents = item(help, "MenuContents", "Содержание", QStyle::SP_DialogHelpButton);
  contents->setShortcut(QKeySequence::HelpContents);
  QAction* about = item(help, "MenuAbout", "О проограмме", QStyle::SP_MessageBoxInformation);

  // Render follows each of the controller's commands whatever their outcome, so the caption and
  // the Save entries match the document even when the command was given up halfway.
  connect(menuNew, &QAction::triggered, this, [this] {
    if (controller_) controller_->New();
    Render();
  });
  connect(menuOpen, &QAction::triggered, this, [this] {
    if (controller_) controller_->Open();
    Render();
  });
  connect(menuImport, &QAction::triggered, this, [this] { ImportQuestions(); });
  connect(menuExport, &QAction::triggered, this, [this] { ExportQuestions(); });
  connect(menuPrint, &QAction::triggered, this, [this] { PrintTest(); });
  connect(menuSave_, &QAction::triggered, this, [this] {
    if (controller_) controller_->Save();
    Render();
  });
  connect(menuSaveAs_, &QAction::triggered, this, [this] {
    if (controller_) controller_->SaveAs();
    Render();
  });
  connect(menuExit, &QAction::triggered, this, [this] { Exit(); });
  connect(contents, &QAction::triggered, this, [this] { OpenHelp(); });
  connect(about, &QAction::triggered, this, [this] { OpenAbout(); });

  // The one history of undoable changes, whichever window made them.
  auto* undo = new QAction(this);
  undo->setObjectName(QStringLiteral("Undo"));
  undo->setShortcut(QKeySequence::Undo);
  undo->setShortcutContext(Qt::ApplicationShortcut);
  connect(undo, &QAction::triggered, this, [this] {
    // The model hears of a step only when one was really taken; the flag is true for undo and
    // false for redo. With an empty history nothing but Render happens.
    if (history_.Undo() && history_.LastStep()) model_.HistoryStepTaken(*history_.LastStep(), true);
    Render();
  });
  addAction(undo);
  auto* redo = new QAction(this);
  redo->setObjectName(QStringLiteral("Redo"));
  // Ctrl+Y as well as the platform's Ctrl+Shift+Z: most editors a teacher knows take it.
  redo->setShortcuts(RedoKeys());
  redo->setShortcutContext(Qt::ApplicationShortcut);
  connect(redo, &QAction::triggered, this, [this] {
    if (history_.Redo() && history_.LastStep()) model_.HistoryStepTaken(*history_.LastStep(), false);
    Render();
  });
  addAction(redo);

  // The long moves of the navigator; enabled only while it is seen, so the keys keep their own meaning
  // (a text view's Page Down, for instance) on the other tabs.
  struct JumpKey {
    const char* name;
    QKeySequence key;
    authoring::NavigationJump jump;
  };
  const JumpKey jumpKeys[] = {
      {"JumpBackTen", QKeySequence(Qt::Key_PageUp), authoring::NavigationJump::BackTen},
      {"JumpForwardTen", QKeySequence(Qt::Key_PageDown), authoring::NavigationJump::ForwardTen},
      {"JumpFirst", QKeySequence(Qt::CTRL | Qt::Key_Home), authoring::NavigationJump::First},
      {"JumpLast", QKeySequence(Qt::CTRL | Qt::Key_End), authoring::NavigationJump::Last},
  };
  for (const JumpKey& k : jumpKeys) {
    auto* jump = new QAction(this);
    jump->setObjectName(QString::fromLatin1(k.name));
    jump->setShortcut(k.key);
    // Limited to this window, unlike undo and redo, so that Page Up and the others keep their
    // usual meaning in a separate dialog.
    jump->setShortcutContext(Qt::WindowShortcut);
    // Copied out of the table, because the lambda runs long after the local table is gone.
    const authoring::NavigationJump which = k.jump;
    connect(jump, &QAction::triggered, this, [this, which] { model_.Jump(which); });
    addAction(jump);
    jumps_.push_back(jump);
  }
}

void MainWindow::BuildStrip(QWidget* strip) {
  tabs_ = new QTabWidget(strip);
  Name(tabs_, "TabControl1");
  Hint(tabs_, "Выбор режима");
  tabs_->setGeometry(0, 0, kStripWidth, kStripHeight);
  tabs_->tabBar()->setExpanding(false);
  tabs_->tabBar()->setUsesScrollButtons(false);
  tabs_->setDocumentMode(false);
  // Six captions with their widening spaces must end before the banner.
  tabs_->setStyleSheet(QStringLiteral(
      "QTabWidget::pane { border: 1px solid palette(mid); top: -1px; background: palette(window); }"
      "QTabBar::tab { border: 1px solid palette(mid); border-bottom: none; border-top-left-radius: 3px;"
      " border-top-right-radius: 3px; padding: 2px 3px 3px 3px; margin-right: -1px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(light), stop:1 palette(button)); }"
      "QTabBar::tab:selected { background: palette(window); margin-top: 0px; }"
      "QTabBar::tab:!selected { margin-top: 2px; }"));
  const char* captions[] = {"Настройка", "Данные      ", "Текст        ", "Графика     ", " Скрипт         ",
                            " Сервер        "};
  const char* pageNames[] = {"TabSheetSettings", "TabSheetData", "TabSheetText", "TabSheetGraphics",
                             "TabSheetScript", "TabSheetServer"};
  // A page's index is its MainTab value: the signal below casts the index to the enum and Render
  // casts the enum back to an index. Captions, names and enum must therefore stay in the same
  // order.
  QWidget* pages[6];
  for (int i = 0; i < 6; ++i) {
    pages[i] = new QWidget;
    Name(pages[i], pageNames[i]);
    tabs_->addTab(pages[i], U(captions[i]));
    // The spaces only widen the tab; a reader says the word.
    tabs_->tabBar()->setAccessibleTabName(i, U(captions[i]).trimmed());
  }
  // Pages 2 and 3 get no controls here and are only remembered. The last page is filled by the
  // ServerTab that the constructor makes afterwards.
  textPage_ = pages[2];
  graphicsPage_ = pages[3];
  BuildSettingsTab(pages[0]);
  BuildDataTab(pages[1]);
  BuildScriptTab(pages[4]);
  // Connected after the pages are in, since adding the first tab already emits currentChanged and
  // would reach the model as a choice of the teacher.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    model_.ChangeTab(static_cast<MainTab>(index));
  });

  // Outside the tabs, over them.
  panelVoprTek_ = new QFrame(strip);
  // This panel, the status panel, the progress bar and the banner are siblings of the tab widget.
  // Qt stacks later siblings on top, so they must be created after it or the tabs would cover
  // them.
  Name(panelVoprTek_, "PanelVoprTek");
  panelVoprTek_->setGeometry(8, 70, 92, 28);
  voprTek_ = new QLineEdit(panelVoprTek_);
  Name(voprTek_, "VoprTek");
  Hint(voprTek_, "Номер текущего вопроса");
  // The teacher types a number and presses Enter to go straight to that question.
  voprTek_->setValidator(new QIntValidator(0, 9999, voprTek_));
  voprTek_->setAlignment(Qt::AlignCenter);
  voprTek_->setGeometry(2, 2, 48, 24);
  // With a validator set, Enter is reported only for acceptable input, so an empty field does
  // nothing. A number up to 9999 passes even when the test is shorter; dealing with it is left to
  // GoToTypedNumber.
  connect(voprTek_, &QLineEdit::returnPressed, this, [this] {
    const int number = voprTek_->text().toInt();
    // Render leaves a field alone while it has the focus and is modified. Clearing the flag first
    // lets the field show the question really reached instead of the number typed.
    voprTek_->setModified(false);
    model_.GoToTypedNumber(number);
    Render();
  });
  // This signal comes on Enter as well as on leaving the field; the focus test tells them apart,
  // so Enter is left to the handler above. Setting the text also clears the modified flag.
  connect(voprTek_, &QLineEdit::editingFinished, this, [this] {
    // Leaving the field without Enter keeps the question: the field shows its number again.
    if (!voprTek_->hasFocus()) voprTek_->setText(QString::number(doc_.VoprTek));
  });
  upDown1_ = new UpDown(Qt::Horizontal, 1, kMaxQuestions, panelVoprTek_);
  Name(upDown1_, "UpDown1");
  Hint(upDown1_, "Выбор номера текущего вопроса");
  voprTek_->setAccessibleName(U("Номер текущего вопроса"));
  upDown1_->setAccessibleName(U("Выбор номера текущего вопроса"));
  upDown1_->UpButton()->setAccessibleName(U("Следующий вопрос"));
  upDown1_->DownButton()->setAccessibleName(U("Предыдущий вопрос"));
  upDown1_->setGeometry(52, 2, 38, 24);
  // The model decides where the move ends, and Render sets the arrows' position from the navigator
  // position in its view.
  connect(upDown1_, &UpDown::Clicked, this, [this](int position, bool) { model_.Navigate(position); });

  panel3_ = new QFrame(strip);
  Name(panel3_, "Panel3");
  static_cast<QFrame*>(panel3_)->setFrameShape(QFrame::StyledPanel);
  panel3_->setGeometry(5, 27, 420, 20);
  label1_ = new QLabel(panel3_);
  Name(label1_, "Label1");
  label1_->setGeometry(4, 1, 412, 18);

  progressBar_ = new QProgressBar(strip);
  Name(progressBar_, "ProgressBar1");
  Hint(progressBar_, "Индикатор прогресса");
  progressBar_->setAccessibleName(U("Индикатор прогресса"));
  progressBar_->setGeometry(511, 37, 108, 15);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);

  auto* panel2 = new QFrame(strip);
  Name(panel2, "Panel2");
  panel2->setGeometry(431, 2, 203, 18);
  auto* image1 = new QLabel(panel2);
  Name(image1, "Image1");
  image1->setGeometry(0, 0, 203, 18);
  image1->setAccessibleName(QStringLiteral("KVIZOR"));
  // Drawn once, for the pixel ratio the window has while it is being built.
  image1->setPixmap(BannerPixmap(QSize(203, 18), devicePixelRatioF()));
}

void MainWindow::BuildSettingsTab(QWidget* page) {
  msgZagolovok_ = new QLabel(page);
  Name(msgZagolovok_, "MsgZagolovok");
  msgZagolovok_->setAlignment(Qt::AlignCenter);
  msgZagolovok_->setGeometry(40, 14, 460, 18);

  phraseEdits_ = new QStackedWidget(page);
  phraseEdits_->setGeometry(40, 38, 460, 31);
  // In the order of KeyPhrase: the loop index serves as enum value, as index in phraseEdit_ and as
  // page of the stack that RenderPhrases brings to the front.
  const char* names[] = {"Zagolovok", "ZagolovokTime", "ZagolovokError", "ZagolovokTrue", "ZagolovokIndexFile"};
  QFont font(QStringLiteral("Times New Roman"));
  font.setBold(true);
  font.setPixelSize(21);
  for (int i = 0; i < 5; ++i) {
    auto* edit = new QLineEdit;
    Name(edit, names[i]);
    Hint(edit, "Текст ключевых фраз");
    // Only one phrase is in front at a time; each is heard by the message that names it above.
    edit->setAccessibleName(SpokenLabel(Q(authoring::KeyPhraseMessage(static_cast<authoring::KeyPhrase>(i)))));
    edit->setFont(font);
    phraseEdit_[i] = edit;
    phraseEdits_->addWidget(edit);
    // textEdited reports only what the user changes, not setText, so neither RenderPhrases nor the
    // rollback below comes back into this handler.
    connect(edit, &QLineEdit::textEdited, this, [this, i, edit](const QString& text) {
      std::string& stored = authoring::PhraseText(doc_.Phrases, static_cast<authoring::KeyPhrase>(i));
      const auto entered = authoring::CheckEnteredText(text.toStdString());
      if (entered.core) {
        stored = *entered.core;
      } else {
        // The stored phrase is still the text before the edit, and it is put back whole. The
        // caret's old place is worked out from the lengths before and after and from where it
        // stands now; the byte count can serve as a character count because Windows-1251 uses one
        // byte per character. This must happen before setText, which moves the caret to the end.
        const std::size_t caret = authoring::CaretBeforeEdit(stored.size(), static_cast<std::size_t>(text.size()),
                                                             static_cast<std::size_t>(edit->cursorPosition()));
        edit->setText(Q(stored));
        edit->setCursorPosition(static_cast<int>(caret));
        ShowMessage(authoring::CharacterRefusedMessage(entered.refused));
      }
    });
  }
  zagolovokNext_ = new UpDown(Qt::Vertical, 0, 5, page);
  Name(zagolovokNext_, "ZagolovokNext");
  Hint(zagolovokNext_, "Выбор ключевых фраз");
  zagolovokNext_->setAccessibleName(U("Выбор ключевых фраз"));
  zagolovokNext_->UpButton()->setAccessibleName(U("Следующая ключевая фраза"));
  zagolovokNext_->DownButton()->setAccessibleName(U("Предыдущая ключевая фраза"));
  zagolovokNext_->setGeometry(503, 38, 19, 31);
  // Only the direction is passed on. The selector in the model keeps the position, and
  // RenderPhrases writes it and the maximum back to the arrows.
  connect(zagolovokNext_, &UpDown::Clicked, this, [this](int, bool up) { model_.StepPhraseSelector(up); });

  auto* reset = new QPushButton(U("Сброс"), page);
  Name(reset, "Reset");
  Hint(reset, "Установить ключевын фразы по умолчанию");
  reset->setGeometry(530, 41, 75, 25);
  connect(reset, &QPushButton::clicked, this, [this] { model_.ResetPhrases(); });
}

void MainWindow::BuildDataTab(QWidget* page) {
  checkBoxAddVopr_ = new QCheckBox(U("Запретить изменение количества вопросов"), page);
  Name(checkBoxAddVopr_, "CheckBoxAddVopr");
  Hint(checkBoxAddVopr_, "Не вводить новые вопросы");
  checkBoxAddVopr_->setGeometry(8, 8, 306, 20);
  // Goes straight to the document without the model. Render reads the same flag back with the
  // box's signals blocked.
  connect(checkBoxAddVopr_, &QCheckBox::toggled, this, [this](bool on) { doc_.CheckBoxAddVopr = on; });

  auto* label17 = new QLabel(U("На данный момент всего вопросов:"), page);
  Name(label17, "Label17");
  label17->setWordWrap(true);
  label17->setGeometry(104, 38, 130, 34);
  voprMax_ = new QLabel(page);
  Name(voprMax_, "VoprMax");
  Hint(voprMax_, "Всего вопросов");
  QFont bold = voprMax_->font();
  bold.setBold(true);
  voprMax_->setFont(bold);
  voprMax_->setGeometry(238, 46, 50, 18);

  auto* kinds = new QGroupBox(page);
  Name(kinds, "GroupBoxKind");
  Hint(kinds, "Варианты тестирования");
  kinds->setAccessibleName(U("Варианты тестирования"));
  kinds->setGeometry(318, 2, 180, 92);
  // Button i stands for QuestionKind i + 1, here, in eventFilter and in Render, so these three
  // rows must follow the order of the enum.
  const char* names[] = {"RBSelect1", "RBSelect2", "RBSelect3"};
  const char* captions[] = {"единственный ответ", "несколько ответов", "строка ответа"};
  const char* hints[] = {"Открытый тест: для единственного выбора", "Открытый тест: для множественного выбора",
                         "Закрытый тест: для ввода ответа"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(U(captions[i]), kinds);
    Name(b, names[i]);
    Hint(b, hints[i]);
    b->setGeometry(10, 10 + i * 26, 170, 22);
    // Sends the button's mouse events through MainWindow::eventFilter, which is where a release
    // over the button is noticed.
    b->installEventFilter(this);
    kindButton_[i] = b;
    // Choosing with the keyboard only selects the button; the kind changes on a mouse release over it.
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      // A change of choice toggles two buttons, one off and one on; only the one switched on is
      // reported, so the model hears of it once.
      if (on) model_.KindButtonChosen(static_cast<QuestionKind>(i + 1));
    });
  }

  auto* del = new QPushButton(U("Удалить"), page);
  Name(del, "Delete");
  Hint(del, "Удалить последний вопрос");
  del->setGeometry(509, 50, 108, 27);
  connect(del, &QPushButton::clicked, this, [this] { model_.Delete(); });
}

void MainWindow::BuildScriptTab(QWidget* page) {
  struct Box {
    const char* name;
    const char* caption;
    const char* hint;
    PageOption option;
  };
  // The row order is also the order of option_ and of the two arrays of checked and enabled states
  // in Render. A row moved here must be moved there too, or a box would show another option's
  // state.
  const Box boxes[] = {
      {"CBError", "ошибки", "Показывать количество ошибок во время ответа", PageOption::CBError},
      {"CBNoRnd", "послед.", "Последовательный вывод вопросов (не случайный)", PageOption::CBNoRnd},
      {"CBIndicator", "индикат.", "Индикатор успешности ответов в конце теста", PageOption::CBIndicator},
      {"CBWordWrap", "строка", "Вывод оценки в несколько строк", PageOption::CBWordWrap},
  };
  for (int i = 0; i < 4; ++i) {
    auto* c = new QCheckBox(U(boxes[i].caption), page);
    Name(c, boxes[i].name);
    Hint(c, boxes[i].hint);
    c->setGeometry(8, 4 + i * 24, 90, 20);
    const PageOption option = boxes[i].option;
    connect(c, &QCheckBox::toggled, this, [this, option](bool on) { model_.SetPageOption(option, on); });
    option_[i] = c;
  }

  auto* systemFrame = new QGroupBox(page);
  Name(systemFrame, "GroupBoxSystem");
  systemFrame->setGeometry(100, 0, 210, 102);
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(U(kSystemButtons[i].caption), systemFrame);
    Name(r, kSystemButtons[i].name);
    Hint(r, kSystemButtons[i].hint);
    r->setGeometry(8, 4 + i * 24, 196, 20);
    const PageSystem system = kSystemButtons[i].system;
    // The off side is dropped on purpose: it also arrives when Render checks another button,
    // because only the button being set has its signals blocked.
    connect(r, &QRadioButton::toggled, this, [this, system](bool on) {
      if (on) model_.ChoosePageSystem(system);
    });
    system_[i] = r;
  }

  auto* viewFrame = new QGroupBox(page);
  Name(viewFrame, "GroupBoxView");
  // Lower than the systems' box, so that the web-server switch fits under it in full.
  viewFrame->setGeometry(316, 0, 180, 80);
  viewGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(U(kViewButtons[i].caption), viewFrame);
    Name(r, kViewButtons[i].name);
    r->setGeometry(8, 6 + i * 24, 166, 22);
    viewGroup_->addButton(r);
    const ScriptText which = kViewButtons[i].text;
    // clicked, not toggled: Render changes these buttons without blocking their signals, and
    // setChecked does not emit clicked. A click on the button already chosen is reported as well.
    connect(r, &QRadioButton::clicked, this, [this, which] { model_.ChooseView(which); });
    view_[i] = r;
  }

  auto* generation = new QPushButton(U("Генерация"), page);
  Name(generation, "Generation");
  generation->setGeometry(509, 50, 108, 27);
  connect(generation, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->Generate();
    Render();
  });

  // Kept for the run, as the page options are: it decides what the saves write, not what the test is.
  auto* webServer = new QCheckBox(U("для веб-сервера школы"), page);
  Name(webServer, "CBWebServer");
  Hint(webServer, "Страницы со всеми сценариями для школьного веб-сервера (nginx и другие)");
  webServer->setGeometry(320, 82, 200, 20);
  // Unticking sends an empty value, which withdraws the setting. Render does not touch this box,
  // so it keeps its state when another project is opened.
  connect(webServer, &QCheckBox::toggled, this, [this](bool on) {
    if (controller_) controller_->SetWebServerPages(on ? std::optional(authoring::SchoolServerPages()) : std::nullopt);
  });
}

// ----- rendering ----------------------------------------------------------------------------------------

void MainWindow::RenderPhrases() {
  const authoring::KeyPhraseSelector& phrases = model_.Phrases();
  msgZagolovok_->setText(Q(phrases.Message()));
  // The label's buddy moves with the phrase in front, so the caption above belongs to the field
  // the teacher sees.
  msgZagolovok_->setBuddy(phraseEdit_[static_cast<int>(phrases.Front())]);
  zagolovokNext_->SetMaximum(phrases.Maximum());
  zagolovokNext_->SetPosition(phrases.Position());
  phraseEdits_->setCurrentIndex(static_cast<int>(phrases.Front()));
  for (int i = 0; i < 5; ++i) {
    const QString text = Q(authoring::PhraseText(doc_.Phrases, static_cast<authoring::KeyPhrase>(i)));
    // Replaced only when it differs, because setText moves the caret to the end and clears the
    // field's own undo. While the teacher types in the middle of a phrase the stored text is
    // already equal, and the caret stays.
    if (phraseEdit_[i]->text() != text) phraseEdit_[i]->setText(text);
  }
}

// Copies state one way, from the model's view and the document into the widgets, and may be called
// at any time, also from within the model's listener. Widgets whose change signals lead back to
// the model or the document are blocked while they are set; a new control of that kind needs the
// same, or showing a state would count as choosing it.
void MainWindow::Render() {
  const authoring::MainWindowView& v = model_.View();
  setWindowTitle(Q(v.caption));
  menuSave_->setVisible(v.saveVisible);
  menuSaveAs_->setVisible(v.saveAsVisible);

  if (tabs_->currentIndex() != static_cast<int>(v.tab)) {
    QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(static_cast<int>(v.tab));
  }
  // The slot is null until AddSecondaryWindow has filled it; until then the area keeps what it
  // shows.
  if (QWidget* w = secondary_[static_cast<int>(v.visibleWindow)]) area_->setCurrentWidget(w);

  panelVoprTek_->setVisible(v.navigatorVisible);
  // A number being typed stays until Enter or until the field is left.
  if (!voprTek_->hasFocus() || !voprTek_->isModified()) voprTek_->setText(QString::number(doc_.VoprTek));
  upDown1_->SetPosition(v.navigatorPosition);
  for (QAction* jump : jumps_) jump->setEnabled(v.navigatorVisible);
  panel3_->setVisible(v.statusPanelVisible);
  label1_->setText(Q(v.statusText));
  // The value last seen is remembered, so a note pops up once and not at each Render. It is marked
  // as seen even where no tooltip is due, which keeps an old note from appearing later on another
  // tab. The tooltip stands in for the status panel while that is hidden and the navigator is in
  // view.
  if (v.historyNotes != historyNotesShown_) {
    historyNotesShown_ = v.historyNotes;
    if (!v.statusPanelVisible && v.navigatorVisible && isVisible())
      QToolTip::showText(panelVoprTek_->mapToGlobal(QPoint(0, panelVoprTek_->height())), Q(v.statusText),
                         panelVoprTek_);
  }
  if (server_) server_->SetIndicatorVisible(v.serverIndicatorVisible);

  RenderPhrases();

  {
    QSignalBlocker block(checkBoxAddVopr_);
    checkBoxAddVopr_->setChecked(doc_.CheckBoxAddVopr);
  }
  voprMax_->setText(QString::number(doc_.VoprMax));
  // Only the button being set is blocked. Going from the first kind to the third, the first pass
  // cannot uncheck its button, since Qt keeps one of the group checked; the third pass checks its
  // own and Qt unchecks the first, whose toggled(false) gets out and is dropped by its handler.
  for (int i = 0; i < 3; ++i) {
    QSignalBlocker block(kindButton_[i]);
    kindButton_[i]->setChecked(static_cast<int>(v.kindButton) == i + 1);
  }

  const bool checked[] = {doc_.Output.CBError, doc_.Output.CBNoRnd, doc_.Output.CBIndicator, doc_.Output.CBWordWrap};
  const bool enabled[] = {v.options.cbError, v.options.cbNoRnd, v.options.cbIndicator, v.options.cbWordWrap};
  for (int i = 0; i < 4; ++i) {
    QSignalBlocker block(option_[i]);
    option_[i]->setChecked(checked[i]);
    option_[i]->setEnabled(enabled[i]);
  }
  for (int i = 0; i < 4; ++i) {
    QSignalBlocker block(system_[i]);
    system_[i]->setChecked(doc_.Output.System == kSystemButtons[i].system);
  }
  // While the preview is in front none of the three stays selected, which an exclusive group forbids.
  viewGroup_->setExclusive(false);
  // With no view button in the model's view all three go off, which works only while the group is
  // not exclusive.
  for (int i = 0; i < 3; ++i) view_[i]->setChecked(v.viewButton && *v.viewButton == kViewButtons[i].text);
  viewGroup_->setExclusive(true);

  ShowProgress();
}

void MainWindow::ShowProgress() {
  const authoring::MainWindowView& v = model_.View();
  // The range goes first, since a progress bar ignores a value outside its range.
  if (progressBar_->maximum() != v.progressMaximum) progressBar_->setRange(0, v.progressMaximum);
  // Reports that change nothing cost no painting.
  if (progressBar_->value() == v.progressPosition) return;
  progressBar_->setValue(v.progressPosition);
  // A long layout or generation runs on this thread: the bar is painted at once, but only as often as
  // the screen can show it, so the work does not spend its time repainting.
  if (progressPainted_.elapsed() >= kProgressFrameMs || v.progressPosition == 0) {
    // repaint() paints at once, while update() would wait for the event loop that the work is
    // holding up. Reports at 5, 10 and 15 ms after the last forced repaint skip it; one at 20 ms
    // makes it and restarts the clock. Position 0 is exempt from the limit, so a finished bar is
    // cleared without delay.
    progressBar_->repaint();
    progressPainted_.restart();
  }
}

// ----- events -------------------------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (framePlace_ && watched == windowHandle() && event->type() == QEvent::Expose) PlaceFrame();
  // A press is remembered by button number, and the release counts only on the same button with
  // the pointer still over it, so dragging off it cancels the choice. The filter sees the release
  // before the button handles it, so KindButtonReleased reaches the model ahead of the
  // KindButtonChosen that the toggling brings.
  for (int i = 0; i < 3; ++i) {
    if (watched != kindButton_[i]) continue;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
      pressedKind_ = i;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      if (pressedKind_ == i && kindButton_[i]->rect().contains(mouse->position().toPoint()))
        model_.KindButtonReleased(static_cast<QuestionKind>(i + 1));
      pressedKind_ = -1;
    }
  }
  // The event is passed on in either case; swallowing it would leave the radio buttons dead to the
  // mouse.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Exit() {
  // The controller may refuse, and then the window stays. close() leads on to closeEvent, where
  // the controller is asked a second time through MainWindowClosing.
  if (!controller_ || controller_->Exit()) close();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (placeChosen_ || !windowHandle()) return;
  // Set before the remaining checks, so the place is chosen once at most; hiding and showing the
  // window again does not pull it back to the corner.
  placeChosen_ = true;
  // The window stands at the top left corner, the windows below it follow in the same top-level window.
  // It is the frame that goes there, so the title bar stays on the screen; where that place cannot be
  // kept, the window manager chooses one.
  QScreen* screen = windowHandle()->screen();
  if (!screen) return;
  auto area = [](const QRect& r) { return authoring::ScreenArea{r.x(), r.y(), r.width(), r.height()}; };
  const QMargins margins = windowHandle()->frameMargins();
  // The size passed is that of the whole frame, inside plus margins. The margins may still be zero
  // at this moment, which is why the place is also kept for PlaceFrame.
  const std::optional<authoring::FramePlace> place = authoring::MainWindowFramePlace(
      area(screen->geometry()), area(screen->availableGeometry()), width() + margins.left() + margins.right(),
      height() + margins.top() + margins.bottom());
  if (!place) return;
  framePlace_ = QPoint(place->left, place->top);
  move(*framePlace_);
  // The window is moved now, and each Expose of the window handle then gives PlaceFrame a chance
  // to correct it once the frame's margins are known.
  windowHandle()->installEventFilter(this);
}

void MainWindow::PlaceFrame() {
  // The frame is known only once the window manager has framed the window; then the window moves so
  // that the frame, not the inside, stands at its place. Without a window manager there is no frame and
  // the window stands where it was put.
  if (!framePlace_ || !windowHandle() || windowHandle()->frameMargins().isNull()) return;
  // Forgotten before the move, so the correction happens once, and an Expose that follows finds
  // nothing left to do and does not work against the teacher's own moves.
  const QPoint place = *framePlace_;
  framePlace_.reset();
  if (frameGeometry().topLeft() != place) move(place);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The title bar's button and the Exit command both end up here; an ignored event keeps the
  // window open.
  if (controller_ && !controller_->MainWindowClosing()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::OpenHelp() {
  if (!ShowHelpContents(this)) ShowMessage(Win("Извините, файл справочной системы отсутствует."));
}

void MainWindow::OpenAbout() {
  // A fresh box at every request: credits hidden and the slide idle.
  AboutBox box(this);
  box.exec();
}

// ----- the file commands' windows -----------------------------------------------------------------------

authoring::Answer MainWindow::Ask(const authoring::QuestionBox& question) {
  QMessageBox box(QMessageBox::Question, Q(question.title), Q(question.text), QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("QuestionBox"));
  FitTitle(box);
  QPushButton* yes = box.addButton(U("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(U("Нет"), QMessageBox::NoRole);
  QPushButton* cancel = question.withCancel ? box.addButton(U("Отмена"), QMessageBox::RejectRole) : nullptr;
  yes->setObjectName(QStringLiteral("Yes"));
  no->setObjectName(QStringLiteral("No"));
  if (cancel) cancel->setObjectName(QStringLiteral("Cancel"));
  box.setDefaultButton(yes);
  // An empty result means that no answer may be given by Escape. The filter then holds the box
  // open; otherwise Escape is tied to Cancel, when that is the answer and the button exists, or
  // else to "Нет".
  const std::optional<authoring::Answer> onEscape = authoring::EscapeAnswer(question);
  StayOpenOnEscape stayOpen;
  if (!onEscape) box.installEventFilter(&stayOpen);
  else box.setEscapeButton(*onEscape == authoring::Answer::Cancel && cancel ? cancel : no);
  box.exec();
  // The buttons are custom ones, so the answer is read by comparing pointers and not from the
  // result of exec(). Whatever is neither Yes nor Cancel counts as No.
  if (box.clickedButton() == yes) return authoring::Answer::Yes;
  if (cancel && box.clickedButton() == cancel) return authoring::Answer::Cancel;
  return authoring::Answer::No;
}

void MainWindow::ImportQuestions() {
  const std::string start = controller_ ? controller_->CurrentFolder() : std::string();
  QFileDialog dialog(this, U("Импорт вопросов"), QPath(start),
                     QtNameFilters(authoring::ImportDialogFilter()).join(QStringLiteral(";;")));
  dialog.setObjectName(QStringLiteral("ImportDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const auto report = authoring::ImportQuestionFile(doc_, dialog.selectedFiles().first().toStdString(), history_, [this] {
    // The model's DocumentReplaced, not the window's own: that one clears the history, which the
    // import has just been given.
    model_.DocumentReplaced();
    Render();
  });
  // A clean import needs no box to click away; what was skipped or refused does.
  if (report.done) ShowNotice(Win("Добавлено вопросов: ") + std::to_string(report.added) + ".");
  // The summary is UTF-8 and goes to ShowMessageText directly; ShowMessage would read its bytes as
  // Windows-1251.
  if (!report.messages.empty()) ShowMessageText(QString::fromStdString(authoring::ImportSummary(report)));
}

void MainWindow::ExportQuestions() {
  const std::string start = controller_ ? controller_->CurrentFolder() : std::string();
  // One line per entry of the format table, in its order.
  const QStringList filters = QtNameFilters(authoring::ExportDialogFilter());
  QFileDialog dialog(this, U("Экспорт вопросов"), QPath(start), filters.join(QStringLiteral(";;")));
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // All the ways to back out, here and at the question about replacing a file, come before the
  // current question is committed, so a cancelled export leaves the document as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  const std::string typed = dialog.selectedFiles().first().toStdString();
  // The position of the chosen filter is the position of the format. A filter that is not found
  // gives -1 and falls back to the first format.
  const auto target = authoring::ExportTargetFor(typed, chosen < 0 ? 0 : static_cast<std::size_t>(chosen));
  // The dialog asked about replacing the name as typed; the extension added here names another file.
  if (target.pathUtf8 != typed && QFileInfo::exists(QPath(target.pathUtf8)) &&
      Ask({Win("Экспорт вопросов"),
           Win("Файл «") + Utf8ToCp1251Lossy(QFileInfo(QPath(target.pathUtf8)).fileName().toStdString()) +
               Win("» уже есть. Заменить его?")}) != authoring::Answer::Yes)
    return;
  // The question being typed belongs to the test once it goes anywhere, as on a save.
  CommitCurrentQuestion(doc_);
  // A Status that tests true carries an error; success is the empty one.
  if (Status failed = authoring::ExportQuestionFile(doc_, target))
    ShowMessage(Win("Извините, вопросы не выгружены: ") + Utf8ToCp1251Lossy(failed->Describe()));
  else
    ShowNotice(authoring::ExportSummary(target, doc_.VoprMax));
  Render();
}

// The timer is made at the first notice and used again. Starting it anew restarts the count, so a
// second notice shown 5 seconds after the first stays until second 13 instead of vanishing at
// second 8 with the first one's time.
void MainWindow::ShowNotice(const std::string& textCp1251) {
  model_.ShowNotice(textCp1251);
  if (!noticeTimer_) {
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
      model_.EndNotice();
      Render();
    });
  }
  noticeTimer_->start(kNoticeMs);
  Render();
}

void MainWindow::PrintTest() {
  // The question being typed is printed with the others, as it would be saved.
  CommitCurrentQuestion(doc_);
  // The commit may have changed the document, so the window is brought up to date before the modal
  // preview covers it.
  Render();
  PrintPreview preview(doc_, SystemFontCatalog(), this);
  std::string whyNot;
  // The preview opens only when it has been prepared. The reason for a failure comes in UTF-8 and
  // is converted, because ShowMessage takes Windows-1251.
  if (!preview.Prepare(&whyNot)) {
    ShowMessage(Win("Извините, тест не напечатан: ") + Utf8ToCp1251Lossy(whyNot));
    return;
  }
  preview.exec();
}

// Gives the path in UTF-8, or nothing when the dialog is cancelled, which the caller must treat as
// a command given up.
std::optional<std::string> MainWindow::ChooseSavePath(const std::string& startFolderUtf8,
                                                      const std::string& filterCp1251) {
  QFileDialog dialog(this, U("Сохранить как"), QPath(startFolderUtf8), QtNameFilters(filterCp1251).join(QStringLiteral(";;")));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The command adds the extension itself when the name lacks it.
  dialog.setDefaultSuffix(QStringLiteral("qtx"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<authoring::OpenChoice> MainWindow::ChooseOpenPath(const std::string& startFolderUtf8,
                                                                const std::string& filterCp1251,
                                                                authoring::OpenEntry preselected) {
  const QStringList names = QtNameFilters(filterCp1251);
  QFileDialog dialog(this, U("Открыть"), QPath(startFolderUtf8), names.join(QStringLiteral(";;")));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The filter list is expected to hold the project files at 0 and the HTML pages at 1. A list too
  // short for the wanted entry leaves the dialog's first filter selected.
  const int entry = preselected == authoring::OpenEntry::HtmlPage ? 1 : 0;
  if (entry < names.size()) dialog.selectNameFilter(names[entry]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  authoring::OpenChoice choice;
  choice.path = dialog.selectedFiles().first().toStdString();
  // The entry reported is the filter in force when the dialog closed, not a judgement on the
  // file's extension. A filter that is not found counts as a project file.
  choice.entry = names.indexOf(dialog.selectedNameFilter()) == 1 ? authoring::OpenEntry::HtmlPage
                                                                 : authoring::OpenEntry::ProjectFile;
  return choice;
}

void MainWindow::ShowMessage(const std::string& textCp1251) { ShowMessageText(Q(textCp1251)); }

void MainWindow::ShowMessageText(const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("KVIZOR"), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.exec();
}

bool MainWindow::OfferAnotherFolder(const std::string& messageCp1251) {
  // One box: what went wrong and the way out, so the teacher does not have to look for "Сохранить как".
  authoring::QuestionBox question;
  question.title = authoring::SaveQuestionTitle();
  question.text = messageCp1251 + "\n\n" + authoring::AnotherFolderQuestion();
  // Only a plain Yes leads to another folder; No, Cancel and Escape all leave the save undone.
  return Ask(question) == authoring::Answer::Yes;
}

void MainWindow::DocumentReplaced() {
  // A reset or loaded test has nothing the old steps could be undone into.
  history_.Clear();
  model_.DocumentReplaced();
}

void MainWindow::ShowPreview(const std::string& pagePathUtf8) {
  // The model is told first, so that its view has the preview in front before the script window,
  // if there is one, loads the page.
  model_.PreviewShown();
  if (windows_.script) windows_.script->ShowPreview(pagePathUtf8);
}

void MainWindow::ResetServerPanel() {
  if (server_) server_->ResetForNewProject();
}

void MainWindow::MatchServerInsertToOpen() {
  if (server_) server_->OnProjectOpened();
}

void MainWindow::StopWebServer() {
  if (server_) server_->Stop();
}

}  // namespace kvizor::windows

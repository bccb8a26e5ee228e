// The picture editor, the picture buttons and the format controls driven through their real widgets.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "authoring/command_history.h"
#include "authoring/line_change.h"
#include "document/cp1251.h"
#include "authoring/file_commands.h"
#include "document/fonts.h"
#include "generator/generation.h"
#include "windows/color_grid.h"
#include "windows/format_controls_widget.h"
#include "windows/picture_buttons_widget.h"
#include "windows/picture_editing.h"
#include "windows/picture_view.h"
#include "windows/application.h"
#include "windows/main_window.h"
#include "window_steps.h"
#include "document/packed_code.h"
#include "document/summary_text.h"

#include <QTabWidget>
#include <fstream>

using namespace kvizor;

namespace {
// Builds a test picture with three bytes a pixel, rows stored one after another without padding:
// in a raster 60 wide, pixel x 2, y 1 starts at byte (1 * 60 + 2) * 3 = 186. The first byte grows
// with x and the second with y, so a swapped axis or a shifted row shows to the eye.
RasterImage SampleRaster(int w, int h) {
  RasterImage r;
  r.width = w;
  r.height = h;
  r.rgb.resize(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &r.rgb[static_cast<std::size_t>((y * w + x) * 3)];
      // The cast keeps the low eight bits, so the ramp stays smooth for widths up to 64 (63 * 4 =
      // 252) and starts again from 0 at x = 64. The y ramp below holds up to 52 rows (51 * 5 =
      // 255).
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = 160;
    }
  return r;
}
}  // namespace
using kvizor::authoring::LayoutItem;
using kvizor::authoring::LayoutMarks;
using kvizor::authoring::MainTab;

// The main window as far as the picture editor asks it: its tab, marks, status line and progress.
class FakeMainWindow : public authoring::MainWindowServices {
 public:
  // Hands out the field itself, not a copy, so a mark set by a test is seen by the editor and the
  // other way round.
  LayoutMarks& Marks() override { return marks; }
  MainTab CurrentTab() const override { return tab; }
  // A fixed answer, as no test here depends on the kind of question; the empty overrides beside it
  // drop calls whose effect no test checks.
  QuestionKind KindButton() const override { return QuestionKind::SingleChoice; }
  void SelectKindButton(QuestionKind) override {}
  void SetProgress(int, int) override {}
  // The text arrives in the single-byte Windows-1251 encoding and is kept as a QString, so tests
  // can compare it with UTF-8 literals.
  void SetStatusText(const std::string& text) override { status = QString::fromStdString(Cp1251ToUtf8(text)); }
  void SetCaption(const std::string&) override {}
  bool Closing() const override { return false; }
  void VariantsChanged(bool) override {}

  LayoutMarks marks;
  // What CurrentTab reports. It is a plain field, so a test that changes the tab widget sets this
  // as well.
  MainTab tab = MainTab::Graphics;
  QString status;
};

// Qt Test runs each private slot below as a test, with init before it and cleanup after it. Tests
// act on the real widgets with synthetic mouse events, then check three places: the document, the
// laid-out items and the text that the widgets or the status line show. The helpers above the
// slots are not tests, because they are not slots.
class PictureEditingTest : public QObject {
  Q_OBJECT

 private:
  TestDocument doc;
  authoring::CommandHistory history;
  // Lives through all the tests, and init resets only its tab and asks for a new layout. The
  // status text of an earlier test can still be here, so a check for "nothing was said" has to
  // clear it first.
  FakeMainWindow main;
  std::unique_ptr<QTabWidget> tabs;
  // Made anew by init and set to null by cleanup, so nothing may keep this pointer, or a widget
  // reached through it, from one test to the next.
  windows::PictureEditing* editing = nullptr;

  // Gives the middle of a laid-out item in the view's own coordinates. Items alternate between
  // picture slots and characters: item 2k is the slot before character k and item 2k + 1 is the
  // character itself, so item 4 is slot 2 and item 5 is the third character. The point is a copy
  // of the current layout's numbers and goes stale after the next layout.
  QPoint CentreOf(int line, int item) {
    const LayoutItem& i =
        editing->editor().Layout().lines[static_cast<std::size_t>(line)].items[static_cast<std::size_t>(item)];
    return QPoint(i.left + i.width / 2, i.top + i.height / 2);
  }
  QWidget* View() { return editing->editorWindow()->view(); }
  TestLine& Line(int k) { return doc.Current().Lines[static_cast<std::size_t>(k)]; }

 private slots:
  void init() {
    doc = TestDocument();
    history.Clear();
    // Two lines: the question and its single answer, which matches the answer count of 1 set
    // below.
    for (int k = 0; k < 2; ++k) {
      Line(k).Text = Win(k == 0 ? "Сколько будет два плюс два? " : "Четыре ");
      // One picture slot for each byte of the text. The count is read from Text, so the text has
      // to be assigned first, and any test that replaces the text must size the slots again.
      Line(k).Pictures.assign(Line(k).Text.size());
    }
    doc.Current().VoprKolVariant = 1;
    doc.Current().VoprNomPravOtv = "1";
    doc.VoprMax = 1;
    tabs = std::make_unique<QTabWidget>();
    auto* textPage = new QWidget;
    auto* graphicsPage = new QWidget;
    // The tab widget takes ownership of both pages here, which is why they are plain pointers and
    // are never deleted by hand.
    tabs->addTab(textPage, QString::fromUtf8("Текст        "));
    tabs->addTab(graphicsPage, QString::fromUtf8("Графика     "));
    tabs->resize(635, 129);
    main.tab = MainTab::Graphics;
    // Built after the document is filled and both pages exist, since it receives them all in the
    // constructor.
    editing = new windows::PictureEditing(doc, SystemFontCatalog(), history, main, nullptr, textPage, graphicsPage);
    editing->editorWindow()->show();
    // Mouse events and geometry checks need a window that is really on the screen, so the test
    // waits for that before it goes on.
    QVERIFY(QTest::qWaitForWindowExposed(editing->editorWindow()));
    // The lines were filled directly and not through the editor, so the mark asks for a full
    // layout. The same pair of steps follows wherever a test changes text or size by hand.
    main.marks.relayoutAll = true;
    editing->LayoutQuestion(1);
  }
  void cleanup() {
    // The editor window is not inside the tab widget, so it is deleted separately, and before the
    // pages that the editor was given.
    delete editing->editorWindow();
    editing = nullptr;
    tabs.reset();
  }

  void clickingAGlyphSelectsItsLine() {
    // Item 3 is the second character of the answer line. A character and not a picture is hit, so
    // the line becomes selected while the delete button stays disabled.
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(1, 3));
    QCOMPARE(main.status, QString::fromUtf8("Выбрана первая строка ответа."));
    QCOMPARE(doc.SelectedLine, 1);
    QVERIFY(!editing->pictureButtons()->deleteButton()->isEnabled());
  }

  void aWordWiderThanTheScreenStepsTheSizeBack() {
    // Seventy wide letters with the only space at the end leave no place to break the word, so at
    // size 36 the row can fit only if the size goes down.
    Line(0).Text = std::string(70, 'W') + " ";
    Line(0).Pictures.assign(Line(0).Text.size());
    Line(0).Format.Razmer = "36";
    doc.SelectedLine = 0;
    main.marks.relayoutAll = true;
    editing->LayoutQuestion(1);
    const int limit = authoring::ZoomLimit(editing->editorWindow()->screen()->geometry().width());
    // The width may go past the zoom limit by 25 pixels at most, unless the window itself is
    // already wider than that.
    QVERIFY(editing->editor().ClientWidth() <= std::max(limit + 25, editing->editorWindow()->clientSize().width()));
    QVERIFY(SizeStep(Line(0).Format.Razmer) < 7);
    const auto& items = editing->editor().Layout().lines[0].items;
    QVERIFY(items.back().placed);
    QVERIFY(items.back().left + items.back().width <= editing->editor().ClientWidth());
    // The reduced size is written back to the line's format, and the size box has to show that
    // value and not the 36 asked for.
    QCOMPARE(editing->formatControls()->razmer()->text(), QString::fromStdString(Line(0).Format.Razmer));
    // The view holds the whole row: what the window cannot show, the scroll bar reaches.
    QVERIFY(editing->editorWindow()->view()->width() >= editing->editor().ClientWidth());
  }

  // A reader hears what the teacher sees (the three drop-downs by what they choose, not by their entry);
  // the internal names stay for finding the controls.
  void controlsAreHeardByTheirCaptions() {
    const std::pair<const char*, const char*> heard[] = {
        {"Shrift", "Шрифт"},           {"Nachert", "Начертание"},     {"Vyravniv", "Выравнивание"},
        {"Razmer", "Размер шрифта"},   {"ColorShrift", "Цвет шрифта"}, {"CheckBox0", "Формат по образцу"},
        {"N10", "Русский шрифт"},      {"N11", "Казахский шрифт"},
    };
    auto* nachert = editing->formatControls()->findChild<QComboBox*>(QStringLiteral("Nachert"));
    QVERIFY(nachert);
    // The style is changed only so that its spoken value can be checked against a known entry; the
    // index kept here is put back afterwards.
    const int shownStyle = nachert->currentIndex();
    nachert->setCurrentIndex(3);
    for (const auto& [object, name] : heard) {
      auto* w = editing->formatControls()->findChild<QWidget*>(QString::fromLatin1(object));
      QVERIFY2(w, object);
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      QVERIFY2(a, object);
      QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(name));
      // The description a screen reader gets is the same text as the tooltip, so the two cannot
      // drift apart.
      QCOMPARE(a->text(QAccessible::Description), w->toolTip());
    }
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(nachert);
    QCOMPARE(combo->role(), QAccessible::ComboBox);
    QCOMPARE(combo->text(QAccessible::Value), QString::fromUtf8("Полужирный Курсив"));
    nachert->setCurrentIndex(shownStyle);
    // The size box cannot be typed into, and a reader has to be told so; the size is changed with
    // the up and down buttons.
    QVERIFY(QAccessible::queryAccessibleInterface(editing->formatControls()->razmer())->state().readOnly);
    for (const char* object : {"OpenImageBmp", "InsertImageBmp", "RestoreImageBmp", "DeleteImageBmp"}) {
      auto* b = editing->pictureButtons()->findChild<QPushButton*>(QString::fromLatin1(object));
      QVERIFY2(b, object);
      QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), b->text());
    }
  }

  void sizeStepsAndStyleChangeTheSelectedLine() {
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(0, 1));
    auto* controls = editing->formatControls();
    QCOMPARE(controls->razmer()->text(), QStringLiteral("10"));
    // Kept as a number and not as a reference to the item, because the click below lays the line
    // out again.
    const int before = editing->editor().Layout().lines[0].items[1].height;
    QTest::mouseClick(controls->upDown()->up(), Qt::LeftButton);
    QCOMPARE(controls->razmer()->text(), QStringLiteral("12"));
    QCOMPARE(Line(0).Format.Razmer, std::string("12"));
    QVERIFY(editing->editor().Layout().lines[0].items[1].height > before);
    controls->nachert()->setCurrentIndex(3);
    // QComboBox sends activated only when the user chooses an entry. setCurrentIndex alone does
    // not send it, so the test sends the signal itself after setting the index.
    emit controls->nachert()->activated(3);
    QCOMPARE(Line(0).Format.Nachert, 3);
    QCOMPARE(Line(1).Format.Nachert, 0);
    // Undo goes backwards: the first call takes back the style and the second the size, from 12 to
    // 10. The history was cleared in init, so these two commands are all that this test put there.
    QVERIFY(history.Undo());
    QVERIFY(history.Undo());
    QCOMPARE(controls->razmer()->text(), QStringLiteral("10"));
    QCOMPARE(Line(0).Format.Nachert, 0);
  }

  void colourGridSetsTheLineColourAndThePageColour() {
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(1, 1));
    auto* grid = editing->formatControls()->colorGrid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(9).center());
    // Cell 9 becomes colour index 9 of the clicked line only; the question keeps index 0.
    QCOMPARE(Line(1).Format.ColorShrift, 9);
    QCOMPARE(Line(0).Format.ColorShrift, 0);
    // The right button moves the page colour marker only while "Цвет фона" is on.
    QTest::mouseClick(grid, Qt::RightButton, {}, grid->cellRect(11).center());
    QCOMPARE(doc.Background.ColourIndex, 0);
    editing->ShowPageColourMarker(4);
    QTest::mouseClick(grid, Qt::RightButton, {}, grid->cellRect(11).center());
    QCOMPARE(doc.Background.ColourIndex, 11);
    // The right button changed the page colour to 11 and must leave the font colour from the left
    // click as it was.
    QCOMPARE(Line(1).Format.ColorShrift, 9);
  }

  void insertDragResizeSaveAndReadBack() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    editing->SetPictureCommandsEnabled(true);
    // Item 3 is a character, so this selects the question line without selecting a picture. The
    // inserted picture then goes to slot 0, at the start of the line, and not to the character
    // that was clicked.
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(0, 3));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QApplication::clipboard()->setImage(image);
    QTest::mouseClick(editing->pictureButtons()->insertButton(), Qt::LeftButton);
    QCOMPARE(Line(0).Pictures[0].Width, 40);
    QVERIFY(editing->pictureButtons()->deleteButton()->isEnabled());

    // Drag the picture to the third character.
    const QPoint from = CentreOf(0, 0);
    // Item 5 is the character with index 2, so the picture should land in slot 2. Both points are
    // worked out before the press, from the layout that still has the picture in slot 0.
    const QPoint to = CentreOf(0, 5);
    QTest::mousePress(View(), Qt::LeftButton, {}, from);
    QTest::mouseMove(View(), to);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    QVERIFY(!Line(0).Pictures[0].HasPicture());
    QCOMPARE(Line(0).Pictures[2].Width, 40);
    QCOMPARE(main.status, QString::fromUtf8("Выбран рисунок строки вопроса."));

    // Resize it with the bottom-right marker, a panel of its own.
    QVERIFY(editing->editor().MarkersShown());
    // The marker is a child widget of the view with its own coordinates, so the events below go to
    // it directly and their points count from its corner.
    auto* marker = View()->findChild<QWidget*>(QStringLiteral("PanelUVMarker"));
    QVERIFY(marker && marker->isVisible());
    QCOMPARE(marker->accessibleName(), QString::fromUtf8("Маркер размера рисунка"));
    // Entry 4 of the marker list is the bottom-right one; the widget has to stand exactly where
    // the editor has calculated it.
    QCOMPARE(marker->pos(), QPoint(editing->editor().Markers()[4].left, editing->editor().Markers()[4].top));
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(marker, QPoint(12, 12));
    QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(12, 12));
    // The picture grows by 12 each way, from 40 by 30 to 52 by 42, with the release at 12, 12
    // inside the marker. The summary check further down relies on these two numbers.
    QCOMPARE(Line(0).Pictures[2].Width, 52);
    QCOMPARE(Line(0).Pictures[2].Height, 42);

    // Save through the file commands and read the project file back with the command-line tool.
    PageGenerationPort port(SystemFontCatalog());
    ScriptTexts texts;
    authoring::HeadlessWindows headless;
    authoring::ProjectController controller(doc, texts, SystemFontCatalog(), port, headless, dir.path().toStdString());
    controller.Start();
    doc.NameProject = "pictures";
    QCOMPARE(controller.CreateProject(), authoring::CommandOutcome::Done);
    QCOMPARE(controller.SaveUnderProjectName(), authoring::CommandOutcome::Done);
    // The folder is read from the document only after the project has been created and saved.
    const QDir project(QString::fromStdString(doc.ProjectFolder));
    // The last number in the file name is the item index, not the slot index: slot 2 is item 2 * 2
    // = 4.
    QVERIFY(QFile::exists(project.filePath("Images/I_0_0_4.jpg")));

    const QString cli = qEnvironmentVariable("KVIZOR_CLI");
    // Everything above has been checked by this point. The rest of the test, with the deletion at
    // its end, runs only when the variable names the command-line tool.
    if (cli.isEmpty()) QSKIP("KVIZOR_CLI is not set");
    QProcess summary;
    summary.start(cli, {"summary", project.filePath("pictures.qtx")});
    QVERIFY(summary.waitForFinished(30000));
    QCOMPARE(summary.exitCode(), 0);
    const QString text = QString::fromLatin1(summary.readAllStandardOutput());
    // Slots of the question line: two empty ones, then the picture before the third character.
    QVERIFY2(text.contains(QStringLiteral("\r\n//I_0_0_4.52.42./")), qPrintable(text.left(2000)));

    // The page the program saved is the page the command-line tool makes from the same project file.
    QTemporaryDir again;
    QProcess generate;
    // The output goes to a second folder, so the page saved by the program stays in place for the
    // comparison.
    generate.start(cli, {"generate", project.filePath("pictures.qtx"), "--out", again.path()});
    QVERIFY(generate.waitForFinished(30000));
    QCOMPARE(generate.exitCode(), 0);
    QFile saved(project.filePath("pictures.htm")), regenerated(QDir(again.path()).filePath("pictures.htm"));
    QVERIFY(saved.open(QIODevice::ReadOnly) && regenerated.open(QIODevice::ReadOnly));
    const QByteArray page = saved.readAll();
    QVERIFY(page.contains("I_0_0_4.jpg"));
    // The whole files are compared byte by byte, so even a difference in line ends fails the test.
    QCOMPARE(page, regenerated.readAll());

    // "Удалить" leaves the saved project whole until the next save, which removes the picture's file.
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(0, 4) + QPoint(-10, -10));
    QVERIFY(editing->pictureButtons()->deleteButton()->isEnabled());
    QTest::mouseClick(editing->pictureButtons()->deleteButton(), Qt::LeftButton);
    QVERIFY(!Line(0).Pictures[2].HasPicture());
    QVERIFY(QFile::exists(project.filePath("Images/I_0_0_4.jpg")));
    QCOMPARE(controller.SaveUnderProjectName(), authoring::CommandOutcome::Done);
    QVERIFY(!QFile::exists(project.filePath("Images/I_0_0_4.jpg")));
  }

  void openReadsTheTeachersFormatsAndRefusesTheRest() {
    QTemporaryDir dir;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QVERIFY(image.save(dir.filePath("a.png")));
    {
      // Qt writes no GIF: the smallest one there is, one transparent pixel.
      static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0,
                                          0, 0, '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2,
                                          2, 'D', 1, 0, ';'};
      // The braces around this block close the file when it ends, so all the bytes are written
      // before the editor opens it.
      QFile f(dir.filePath("a.gif"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    QVERIFY(image.save(dir.filePath("a.bmp")));
    QVERIFY(image.save(dir.filePath("a.jpg"), "JPEG"));
    QFile garbage(dir.filePath("broken.bmp"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("BM not really a picture");
    // This object lives until the end of the test, so it has to be closed by hand to get its bytes
    // to the disk before the file is opened as a picture.
    garbage.close();

    editing->SetPictureCommandsEnabled(true);
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(0, 1));
    QString chosen;
    // Takes the place of the file dialog, which would wait for a person. The lambda holds chosen
    // by reference, so each assignment below changes what the next click on the button opens.
    editing->pictureButtons()->setFileChooser([&](QWidget*) { return chosen; });
    // The JPEG comes last on purpose of the checks after the loop: its picture is the one left in
    // slot 0, both for the byte comparison and for the refused file.
    for (const char* name : {"a.gif", "a.png", "a.bmp", "a.jpg"}) {
      chosen = dir.filePath(name);
      QTest::mouseClick(editing->pictureButtons()->openButton(), Qt::LeftButton);
      QVERIFY2(Line(0).Pictures[0].HasPicture(), name);
      const bool gif = chosen.endsWith(".gif");
      // The GIF is one pixel and the other files are 30 by 20, so a picture left over from the
      // previous turn would not pass for the GIF or for the file after it.
      QCOMPARE(Line(0).Pictures[0].Width, gif ? 1 : 30);
      QCOMPARE(Line(0).Pictures[0].Height, gif ? 1 : 20);
    }
    // A JPEG file keeps its bytes, so saving copies it unchanged.
    QFile jpeg(dir.filePath("a.jpg"));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromStdString(Line(0).Pictures[0].Bitmap->sourceJpeg), jpeg.readAll());

    chosen = dir.filePath("broken.bmp");
    QTest::mouseClick(editing->pictureButtons()->openButton(), Qt::LeftButton);
    QCOMPARE(main.status, QString::fromUtf8("Рисунок невозможно открыть."));
    // After the refusal no picture counts as selected, although the earlier one is still in its
    // slot.
    QVERIFY(!editing->pictureButtons()->deleteButton()->isEnabled());
    QCOMPARE(Line(0).Pictures[0].Width, 30);  // the picture before stays
    QVERIFY(windows::PictureOpenFilter().startsWith(QStringLiteral("Bitmaps (*.bmp);;")));
  }

  void deleteAndUndoRestoreThePicture() {
    editing->SetPictureCommandsEnabled(true);
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(1, 1));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QApplication::clipboard()->setImage(image);
    QTest::mouseClick(editing->pictureButtons()->insertButton(), Qt::LeftButton);
    QVERIFY(Line(1).Pictures[0].HasPicture());
    QTest::mouseClick(editing->pictureButtons()->deleteButton(), Qt::LeftButton);
    QVERIFY(!Line(1).Pictures[0].HasPicture());
    QVERIFY(!editing->pictureButtons()->deleteButton()->isEnabled());
    // One step takes back the deletion alone; the insertion before it stays, so the slot is filled
    // again.
    QVERIFY(history.Undo());
    QVERIFY(Line(1).Pictures[0].HasPicture());
    // Text on the clipboard: nothing happens, nothing is said.
    main.status.clear();
    QApplication::clipboard()->setText(QStringLiteral("text"));
    QTest::mouseClick(editing->pictureButtons()->insertButton(), Qt::LeftButton);
    QVERIFY(main.status.isEmpty());
  }

  // The whole program: a project with a picture opened at start, then the "Текст" and "Графика" tabs.
  void inTheProgram() {
    QTemporaryDir dir;
    TestDocument d;
    TestLine& q = d.Questions[0].Lines[0];
    q.Text = Win("Чему равна площадь этого треугольника? ");
    q.Pictures.assign(q.Text.size());
    // Slot 10 stands before the character with index 10 and will come out as item 20 of the
    // laid-out line.
    q.Pictures.Set(10, PictureSlot{MakePicture(SampleRaster(60, 45)), 60, 45});
    q.Format.Razmer = "14";
    d.Questions[0].VoprKolVariant = 2;
    for (int k = 1; k <= 2; ++k) {
      d.Questions[0].Lines[static_cast<std::size_t>(k)].Text = Win(k == 1 ? "12 кв. см " : "24 кв. см ");
      NormalizeLine(d.Questions[0].Lines[static_cast<std::size_t>(k)]);
    }
    d.Questions[0].Lines[2].Format.ColorShrift = 9;
    CommitCurrentQuestion(d);
    std::vector<std::string> lines;
    // A result that converts to false means success here, hence the negation.
    QVERIFY(!WriteSummaryText(d, SystemFontCatalog(), {dir.path().toStdString(), {}}, lines));
    const std::string path = dir.filePath("area.qtx").toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program reads the file. Binary mode keeps Windows from changing the line ends inside the
    // packed bytes.
    std::ofstream(path, std::ios::binary) << PackSummaryText(JoinLines(lines));

    windows::StartOptions o = windows::testing::TestStartOptions(dir, nullptr);
    o.startupPath = path;
    windows::Application app(o);
    app.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&app.Window()));
    app.Window().Tabs()->setCurrentIndex(static_cast<int>(MainTab::Text));
    auto* program = app.Window().findChild<windows::PictureEditing*>();
    QVERIFY(program);
    const auto& layout = program->editor().Layout();
    QCOMPARE(layout.questionIndex, 0);
    QVERIFY(layout.visible);
    const LayoutItem& picture = layout.lines[0].items[20];
    QCOMPARE(picture.width, 60);
    QWidget* view = program->editorWindow()->view();
    const LayoutItem& glyph = layout.lines[2].items[1];
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(glyph.left + 2, glyph.top + glyph.height / 2));
    auto* label1 = app.Window().findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label1);
    QCOMPARE(label1->text(), QString::fromUtf8("Выбрана вторая строка ответа."));
    // The question was given size 14 and this answer was not, so a 10 here shows that the controls
    // follow the clicked line.
    QCOMPARE(program->formatControls()->razmer()->text(), QStringLiteral("10"));
    const QString folder = qEnvironmentVariable("KVIZOR_SCREENSHOTS");
    // The pictures are an extra after the checks, so without the folder the test simply ends and
    // still counts as passed.
    if (!folder.isEmpty()) {
      // Lets the event loop run for a moment, so that pending repaints are done before the window
      // is grabbed.
      QTest::qWait(50);
      app.Window().grab().save(folder + "/program-text.png");
      app.Window().Tabs()->setCurrentIndex(static_cast<int>(MainTab::Graphics));
      QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(picture.left + 20, picture.top + 20));
      QTest::qWait(50);
      app.Window().grab().save(folder + "/program-graphics.png");
    }
  }

  // KVIZOR_SCREENSHOTS=folder: the two tabs and the editor window as a teacher sees them, for a look by eye.
  void screenshots() {
    const QString folder = qEnvironmentVariable("KVIZOR_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("KVIZOR_SCREENSHOTS is not set");
    Line(1).Format = LineFormat{2, 1, 1, "14", 12};
    Line(0).Format.Razmer = "18";
    authoring::SetSlot(Line(0), 4, PictureSlot{MakePicture(SampleRaster(64, 48)), 64, 48});
    main.marks.relayoutAll = true;
    editing->LayoutQuestion(1);
    editing->SetPictureCommandsEnabled(true);
    // Item 8 is slot 4, where the picture was just put, so the images show it selected.
    QTest::mouseClick(View(), Qt::LeftButton, {}, CentreOf(0, 8));
    tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
    for (int tab = 0; tab < 2; ++tab) {
      tabs->setCurrentIndex(tab);
      // The fake window does not follow the tab widget, so both are changed together; otherwise
      // the editor would be told of a different tab from the one on show.
      main.tab = tab == 0 ? MainTab::Text : MainTab::Graphics;
      QTest::qWait(50);
      tabs->grab().save(folder + QString("/tab-%1.png").arg(tab == 0 ? "text" : "graphics"));
      editing->editorWindow()->grab().save(folder + QString("/editor-%1.png").arg(tab == 0 ? "text" : "graphics"));
    }
  }
};

// Supplies main with a QApplication and runs the test class. The include after it is needed
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(PictureEditingTest)
#include "picture_editing_test.moc"

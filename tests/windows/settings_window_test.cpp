// The settings window on the offscreen platform: typed name and "Создать", the background colour and
// picture, the grade bar by mouse and keyboard, and the project file that comes out of it.

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>

#include "document/cp1251.h"
#include "document/jpeg.h"
#include "document/summary_text.h"
#include "window_rig.h"
#include "window_steps.h"
#include "windows/color_grid.h"
#include "windows/grade_header.h"
#include "windows/web_engine_setup.h"

using namespace kvizor;
using namespace kvizor::windows;
using namespace kvizor::windows::testing;

namespace {

QColor PaletteColor(int i) { return QColor(Palette16(i).red, Palette16(i).green, Palette16(i).blue); }

// The document keeps its strings in code page 1251, so they pass through here before they are
// compared with Unicode literals.
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

// Types text key by key; QTest's own typing takes Latin-1 only.
void Type(QWidget* target, const QString& text) {
  // The key code is 0 and the character travels in the event's text, which is what an edit field
  // inserts. sendEvent delivers at once and straight to the target, so the widget needs no focus
  // and the result can be checked on the next line.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &release);
  }
}

}  // namespace

// The tests share no fields: each makes its own Rig with its own folder and document, so they can
// run alone or in any order.
class SettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void typedNameAndCreateLockTheFieldsAndMakeTheFolder() {
    Rig rig;
    // Two of the default names are taken in the rig's folder, while the third folder stays empty.
    // The proposed project name must therefore depend on which folder is picked.
    std::filesystem::create_directory(rig.Path("Untitled1"));
    std::filesystem::create_directory(rig.Path("Untitled2"));
    std::filesystem::create_directory(rig.Path("Классы"));
    auto* list = Find<QTreeView>(rig.settings.get(), "DirectoryListBox1");
    auto* folders = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(folders);
    // Before anything is clicked, the browser already stands on the rig's folder.
    QCOMPARE(folders->filePath(list->currentIndex()), rig.folder.path());
    rig.settings->show();
    // The browser opens the path down to the current folder and shows it, once it has read the folders.
    QVERIFY(QTest::qWaitFor([&] {
      return list->viewport()->rect().intersects(list->visualRect(list->currentIndex())) &&
             list->isExpanded(list->currentIndex().parent());
    }, 5000));
    // The teacher picks folders in the browser: the proposal follows each.
    auto* name = Find<QLineEdit>(rig.settings.get(), "NameProject");
    // The empty folder offers Untitled1; back in the parent, where 1 and 2 exist, the first free
    // name is Untitled3. The caption of the main window follows the same proposal.
    list->setCurrentIndex(folders->index(QString::fromStdString(rig.Path("Классы"))));
    QCOMPARE(name->text(), QStringLiteral("Untitled1"));
    list->setCurrentIndex(folders->index(rig.folder.path()));
    QCOMPARE(name->text(), QStringLiteral("Untitled3"));
    QCOMPARE(Text(rig.main.caption), QStringLiteral("KVIZOR - Untitled3"));

    // The click alone marks the name as the teacher's own, before a key is pressed, and the field
    // takes the button colour as its background.
    QTest::mouseClick(name, Qt::LeftButton);
    QVERIFY(rig.settings->Model().NameFieldTyped());
    QCOMPARE(name->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    // Selecting everything makes the first typed character replace the proposal; without it the
    // new text would be added to Untitled3.
    name->selectAll();
    Type(name, QStringLiteral("Физика 7"));
    QCOMPARE(Text(rig.doc.NameProject), QStringLiteral("Физика 7"));
    // A character the code page lacks is refused by name, as in every field; the caret stays put.
    name->setCursorPosition(3);
    // Counted beforehand so that the check below proves exactly one message for one refused
    // character, whatever was said earlier.
    const std::size_t before = rig.relay.messages.size();
    Type(name, QString(QChar(0x4e2d)));
    QCOMPARE(name->text(), QStringLiteral("Физика 7"));
    QCOMPARE(name->cursorPosition(), 3);
    QCOMPARE(Text(rig.doc.NameProject), QStringLiteral("Физика 7"));
    QCOMPARE(rig.relay.messages.size(), before + 1);
    QCOMPARE(Text(rig.relay.messages.back()), QStringLiteral("Извините, этот символ не поддерживается! (U+4E2D)"));

    auto* create = Find<QPushButton>(rig.settings.get(), "CreateDir");
    auto* open = Find<QPushButton>(rig.settings.get(), "OpenFonBmp");
    QVERIFY(!open->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    // The project folder takes the typed name, spaces and Cyrillic included, and gets its Images
    // subfolder in the same step.
    QVERIFY(QFileInfo(QString::fromStdString(rig.Path("Физика 7/Images"))).isDir());
    // Once the folder exists, its name and place are fixed, so the controls that choose them are
    // locked while the picture buttons open up.
    QVERIFY(!name->isEnabled());
    QVERIFY(!list->isEnabled());
    QVERIFY(!create->isEnabled());
    QVERIFY(open->isEnabled());
    QVERIFY(Find<QPushButton>(rig.settings.get(), "InsertFonBmp")->isEnabled());
    QCOMPARE(Text(rig.main.caption), QStringLiteral("KVIZOR - Физика 7"));
    QCOMPARE(QString::fromStdString(rig.doc.ProjectFolder), QString::fromStdString(rig.Path("Физика 7")));
    QCOMPARE(rig.controller->SaveVisible(), true);
  }

  void colourElevenPaintsThePanelYellowWithBlueText() {
    Rig rig;
    auto* grid = Find<ColorGrid>(rig.settings.get(), "CColorGrid1");
    QVERIFY(!grid->isEnabled());
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    QVERIFY(grid->isEnabled());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(11).center());
    QCOMPARE(rig.doc.Background.ColourIndex, 11);
    // The picture editor and the "Текст" tab's grid hear of the switch and of the colour.
    QCOMPARE(rig.layout.backgroundChanges, 2);
    // Switching on reports the current colour, 0, and the click on the cell then reports 11: two
    // notices, matching the two background changes counted above.
    QCOMPARE(rig.format.markers, (std::vector<int>{0, 11}));

    auto* panel = Find<QFrame>(rig.settings.get(), "Panel1");
    auto* caption = Find<QLabel>(panel, "Panel1Caption");
    // The caption does not keep one colour: on page colour 11 it is written in colour 12, and on
    // page colour 4, further down, in colour 11.
    QCOMPARE(caption->palette().color(QPalette::WindowText), PaletteColor(12));
    rig.settings->show();
    const QImage shot = rig.settings->grab().toImage();
    // A palette tells what should be painted, not what was, so one pixel of the grabbed window is
    // read as well, 8 pixels in from the panel's corner to stay off its edge.
    QCOMPARE(shot.pixelColor(panel->geometry().topLeft() + QPoint(8, 8)), PaletteColor(11));

    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    QVERIFY(!grid->isEnabled());
    // Index 0 is a real colour, so "no page colour" is reported as -1.
    QCOMPARE(rig.format.markers.back(), -1);

    // The "Текст" tab's grid chose the page colour while the switch is on: this window follows.
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    // The test plays the other tab's part here: the document gets the colour first, then this
    // window is told of it.
    rig.doc.Background.ColourIndex = 4;
    rig.settings->PageColourChosen(4);
    QCOMPARE(grid->foregroundIndex(), 4);
    QCOMPARE(panel->palette().color(QPalette::Window), PaletteColor(4));
    QCOMPARE(caption->palette().color(QPalette::WindowText), PaletteColor(11));
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    QCOMPARE(panel->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  }

  void backgroundPictureOpenedThenDeleted() {
    Rig rig;
    // The opened picture is stored inside the project folder, and the button that opens it is
    // disabled until that folder has been created.
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "CreateDir"), Qt::LeftButton);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QString bmp = QString::fromStdString(rig.Path("fon source.bmp"));
    QVERIFY(picture.save(bmp, "BMP"));
    // Replaces the file dialog, which would otherwise wait for a person. The path is captured by
    // value, so the chooser does not depend on the local variable.
    rig.settings->SetPictureChooser([bmp] { return bmp; });

    auto* del = Find<QPushButton>(rig.settings.get(), "DeleteFonBmp");
    auto* bind = Find<QCheckBox>(rig.settings.get(), "CheckBox6");
    QVERIFY(!del->isEnabled());
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "OpenFonBmp"), Qt::LeftButton);
    const std::string fon = BackgroundPicturePath(rig.doc.ProjectFolder);
    QVERIFY(std::filesystem::exists(fon));
    QVERIFY(del->isEnabled());
    QVERIFY(bind->isEnabled());
    QCOMPARE(rig.layout.overflowClears, 1);
    QCOMPARE(rig.layout.backgroundChanges, 1);
    // isHidden and not isVisible: this test never shows the window, so isVisible would be false
    // for every child, whereas isHidden reports the label's own state.
    QVERIFY(!Find<QLabel>(rig.settings.get(), "Image1")->isHidden());
    QCOMPARE(Find<QLabel>(rig.settings.get(), "Panel1Caption")->text(), QString());

    QTest::mouseClick(del, Qt::LeftButton);
    // Deleting removes the stored file from the disk too, not just the picture from the panel.
    QVERIFY(!std::filesystem::exists(fon));
    QVERIFY(!del->isEnabled());
    QVERIFY(!bind->isEnabled());
    QVERIFY(Find<QLabel>(rig.settings.get(), "Image1")->isHidden());
    QCOMPARE(Find<QLabel>(rig.settings.get(), "Panel1Caption")->text(), QStringLiteral("Рисунка нет"));

    // A file that is no picture: the message, and the background as it was.
    const QString broken = QString::fromStdString(rig.Path("broken.png"));
    { QFile f(broken); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("not a picture"); }
    rig.settings->SetPictureChooser([broken] { return broken; });
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "OpenFonBmp"), Qt::LeftButton);
    // The one message is for the broken file; opening and deleting the good picture above said
    // nothing.
    QCOMPARE(rig.relay.messages.size(), std::size_t(1));
    QVERIFY(!del->isEnabled());
  }

  void insertTakesOnlyAClipboardPicture() {
    Rig rig;
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "CreateDir"), Qt::LeftButton);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("только текст"));
    // The text is read back first, because on a platform that keeps no clipboard the checks below
    // would say nothing about the window.
    if (clipboard->text() != QStringLiteral("только текст")) QSKIP("this platform keeps no clipboard");
    auto* insert = Find<QPushButton>(rig.settings.get(), "InsertFonBmp");
    QTest::mouseClick(insert, Qt::LeftButton);
    // With text on the clipboard the button does nothing to the background, although it is
    // enabled.
    QVERIFY(!rig.doc.Background.PicturePresent);

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    clipboard->setImage(picture);
    QTest::mouseClick(insert, Qt::LeftButton);
    QVERIFY(rig.doc.Background.PicturePresent);
    // Unlike a picture opened from a file, an inserted one leaves CheckBox6 disabled, yet it is
    // stored under the same path.
    QVERIFY(!Find<QCheckBox>(rig.settings.get(), "CheckBox6")->isEnabled());
    QVERIFY(std::filesystem::exists(BackgroundPicturePath(rig.doc.ProjectFolder)));
  }

  void clickingSectionThreeAndTypingChangesGoodAtEachCharacter() {
    Rig rig;
    auto* header = Find<GradeHeader>(rig.settings.get(), "HeaderControl1");
    auto* field = Find<QLineEdit>(rig.settings.get(), "TextSection");
    // Sections count from 0, so index 3 is the fourth on the bar. The point is the middle of the
    // section, well away from the dividers, where a press would start a drag.
    const QPoint third(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, 15);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(field->text(), QStringLiteral("Хорошо."));
    // The picture number runs with the section: 3 gives 8 here, and 0 gives 5 at the end of the
    // keyboard steps.
    QCOMPARE(rig.settings->Model().Grades().PictureOf(3), 8);

    field->setFocus();
    // Puts the caret after the existing text, so the typed characters are appended to "Хорошо.".
    field->end(false);
    const QString typed = QStringLiteral("!ок");
    // Checked after each key and not once at the end, since the document and the bar must follow
    // without Enter or loss of focus: "Хорошо.!", then "Хорошо.!о", then "Хорошо.!ок".
    for (int i = 0; i < typed.size(); ++i) {
      Type(field, QString(typed[i]));
      const QString expected = QStringLiteral("Хорошо.") + typed.left(i + 1);
      QCOMPARE(Text(rig.doc.Grades.Texts[3]), expected);
      QCOMPARE(header->model()->headerData(3, Qt::Horizontal).toString(), expected);
    }
    // The neighbouring section keeps its text, so the typing went to the chosen section alone.
    QCOMPARE(Text(rig.doc.Grades.Texts[2]), QStringLiteral("Удовлетворительно."));
    // A character the pages cannot carry is refused by name, and the caret stays where it was.
    field->setCursorPosition(3);
    Type(field, QString(QChar(0x4e2d)));
    QCOMPARE(field->text(), QStringLiteral("Хорошо.!ок"));
    QCOMPARE(field->cursorPosition(), 3);
    QCOMPARE(Text(rig.doc.Grades.Texts[3]), QStringLiteral("Хорошо.!ок"));
    QVERIFY(!rig.relay.messages.empty());
    QCOMPARE(QString::fromStdString(rig.relay.messages.back()),
             QStringLiteral("Извините, этот символ не поддерживается! (U+4E2D)"));

    // Without a mouse: the arrow keys on the bar choose the section next to the current one.
    header->setFocus();
    // Section 3 is still current from the click, so Right goes to 4 and Home to 0; the field loads
    // the text of each newly chosen section.
    QTest::keyClick(header, Qt::Key_Right);
    QCOMPARE(field->text(), QStringLiteral("Отлично."));
    QTest::keyClick(header, Qt::Key_Home);
    QCOMPARE(field->text(), QStringLiteral("Попробуйте ещё..."));
    QCOMPARE(rig.settings->Model().Grades().PictureOf(0), 5);

    // The script font switch: the field and the bar take the Kazakh mode's font, then the Russian one's.
    rig.doc.ScriptFont = ScriptFontMode::Kazakh;
    // The call carries no mode: the window reads it from the document, which therefore has to be
    // changed first.
    rig.settings->ScriptFontChanged();
    QCOMPARE(field->font().family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(header->font().family(), QStringLiteral("Comic Sans MS"));
    QVERIFY(header->font().italic());
    rig.doc.ScriptFont = ScriptFontMode::Russian;
    rig.settings->ScriptFontChanged();
    QCOMPARE(field->font().family(), QStringLiteral("Arial"));
  }

  void draggingTheFirstDividerMovesItsBoundaryAlone() {
    Rig rig;
    for (int i = 0; i < 10; ++i) AppendQuestion(rig.doc);
    rig.doc.VoprMax = 10;
    rig.doc.VoprTek = 10;
    // Works out the boundaries and their labels again, now that the number of questions has
    // changed.
    rig.settings->WidthsToBoundaries();
    auto* header = Find<GradeHeader>(rig.settings.get(), "HeaderControl1");
    auto* l1 = Find<QLabel>(rig.settings.get(), "L1");
    auto* l2 = Find<QLabel>(rig.settings.get(), "L2");
    // The bracketed number is the boundary's share of the 10 questions, rounded down: 25% is 2.5
    // and shows 2, 45% is 4.5 and shows 4.
    QCOMPARE(l1->text(), QStringLiteral("25%(2)"));
    QCOMPARE(l2->text(), QStringLiteral("45%(4)"));
    const int l2Left = l2->x();

    // Pixels count from 0, so x = 154 is the last one of a first section 155 wide, and that is
    // where its divider is gripped. Moving to 199 makes the section 200 wide.
    Drag(header->viewport(), QPoint(155 - 1, 15), QPoint(200 - 1, 15));
    QCOMPARE(header->sectionSize(0), 200);
    // 200 * 100 div 598 is 33, and 33% of 10 questions gives the 3 shown in the label.
    QCOMPARE(rig.doc.Grades.P12, 33);
    QCOMPARE(rig.doc.Grades.P23, 45);
    // The second divider stays at 274, so the second section pays for the move and shrinks from
    // 119 to 74.
    QCOMPARE(header->sectionViewportPosition(2), 274);
    QCOMPARE(l1->text(), QStringLiteral("33%(3)"));
    QCOMPARE(l2->x(), l2Left);
    // L1 travels with its divider: it must now be to the right of its place for a divider at 155,
    // while L2 above has not moved.
    QVERIFY(l1->x() > 16 + 155 - l1->width());

    // Reset restores the default widths and labels, and leaves the grade text field empty.
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "Reset"), Qt::LeftButton);
    QCOMPARE(header->sectionSize(0), 155);
    QCOMPARE(l1->text(), QStringLiteral("25%(2)"));
    QCOMPARE(Find<QLineEdit>(rig.settings.get(), "TextSection")->text(), QString());
  }

  void theSavedProjectFileHoldsTheseSettings() {
    const QString cli = qEnvironmentVariable("KVIZOR_CLI");
    // Reading the file back takes a separate program whose path comes from the environment;
    // without it the test is skipped, not failed.
    if (cli.isEmpty()) QSKIP("KVIZOR_CLI names no kvizor-cli to read the project file back");
    Rig rig;
    rig.relay.scriptTab = false;  // the save shows no preview
    auto* name = Find<QLineEdit>(rig.settings.get(), "NameProject");
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    Type(name, QStringLiteral("Итог"));
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "CreateDir"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    auto* grid = Find<ColorGrid>(rig.settings.get(), "CColorGrid1");
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(11).center());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString png = QString::fromStdString(rig.Path("fon.png"));
    QVERIFY(picture.save(png, "PNG"));
    rig.settings->SetPictureChooser([png] { return png; });
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "OpenFonBmp"), Qt::LeftButton);
    // The box is ticked after the picture is opened, because it is disabled while there is none.
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox6"), Qt::LeftButton);
    auto* header = Find<GradeHeader>(rig.settings.get(), "HeaderControl1");
    // The text is typed into section 4, the last one, and the divider dragged afterwards is the
    // one between sections 2 and 3, so the two edits touch different settings.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(4) + 20, 15));
    auto* field = Find<QLineEdit>(rig.settings.get(), "TextSection");
    field->selectAll();
    Type(field, QStringLiteral("Молодец!"));
    Drag(header->viewport(), QPoint(393 - 1, 15), QPoint(420 - 1, 15));  // the third divider

    // Everything so far lives in the document in memory; the save writes the .qtx file that the
    // process below reads.
    QCOMPARE(rig.controller->Save(), authoring::CommandOutcome::Done);
    QProcess process;
    process.start(cli, {QStringLiteral("summary"), QString::fromStdString(rig.Path("Итог/Итог.qtx"))});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const std::vector<std::string> lines = SplitLines(process.readAllStandardOutput().toStdString());
    // The highest index used below is 17, so a shorter output fails here instead of being read
    // past its end.
    QVERIFY(lines.size() >= 18);
    QCOMPARE(QString::fromStdString(lines[7]), QStringLiteral("0"));       // no variants
    QCOMPARE(QString::fromStdString(lines[8]), QStringLiteral("11.11"));   // colour 11, picture, bound
    QCOMPARE(QString::fromStdString(lines[9]), QStringLiteral("25"));
    QCOMPARE(QString::fromStdString(lines[10]), QStringLiteral("45"));
    QCOMPARE(QString::fromStdString(lines[11]), QStringLiteral("70"));     // 420 * 100 div 598
    QCOMPARE(QString::fromStdString(lines[12]), QStringLiteral("85"));
    QCOMPARE(Text(lines[13]), QStringLiteral("Попробуйте ещё..."));
    QCOMPARE(Text(lines[17]), QStringLiteral("Молодец!"));
    QCOMPARE(QString::fromStdString(lines[11]),
             Find<QLabel>(rig.settings.get(), "L3")->text().section(QLatin1Char('%'), 0, 0));

    // Opened again in a fresh window, the file brings every one of these settings back on screen.
    Rig again;
    // A second Rig has a window and document of its own, so whatever it shows now has come out of
    // the file.
    QVERIFY(again.controller->OpenProject(rig.Path("Итог/Итог.qtx")));
    TForm2* w = again.settings.get();
    QCOMPARE(Find<QLineEdit>(w, "NameProject")->text(), QStringLiteral("Итог"));
    // An opened project has its folder already, so the name is locked just as it is after
    // "Создать".
    QVERIFY(!Find<QLineEdit>(w, "NameProject")->isEnabled());
    QVERIFY(Find<QCheckBox>(w, "CheckBox1")->isChecked());
    QVERIFY(Find<ColorGrid>(w, "CColorGrid1")->isEnabled());
    QCOMPARE(Find<ColorGrid>(w, "CColorGrid1")->foregroundIndex(), 11);
    QCOMPARE(Find<QFrame>(w, "Panel1")->palette().color(QPalette::Window), PaletteColor(11));
    QVERIFY(!Find<QLabel>(w, "Image1")->isHidden());
    QVERIFY(Find<QPushButton>(w, "DeleteFonBmp")->isEnabled());
    QVERIFY(Find<QPushButton>(w, "OpenFonBmp")->isEnabled());
    QVERIFY(Find<QCheckBox>(w, "CheckBox6")->isEnabled());
    QVERIFY(Find<QCheckBox>(w, "CheckBox6")->isChecked());
    // No bracketed count this time: no questions were written in this project, whereas the
    // dragging test has 10 to share out.
    QCOMPARE(Find<QLabel>(w, "L3")->text(), QStringLiteral("70%"));
    auto* bar = Find<GradeHeader>(w, "HeaderControl1");
    QCOMPARE(bar->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Молодец!"));
    // Placed afresh from the boundaries 25, 45, 70: 155 + 119 + 149.
    QCOMPARE(bar->sectionViewportPosition(3), 423);
  }

  // Pictures of the window in its states for a person to look at, on a real X server.
  void screenshots() {
    const QString folder = qEnvironmentVariable("KVIZOR_SCREENSHOTS");
    // These pictures are for the eye and no check compares them, so an ordinary run without the
    // variable skips the test.
    if (folder.isEmpty()) QSKIP("KVIZOR_SCREENSHOTS not set");
    Rig rig;
    for (int i = 0; i < 10; ++i) AppendQuestion(rig.doc);
    rig.doc.VoprMax = 10;
    rig.settings->WidthsToBoundaries();
    rig.settings->show();
    // Exposure means the window system has shown the window; the short wait after it leaves time
    // for painting before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(rig.settings.get()));
    QTest::qWait(300);
    QVERIFY(rig.settings->grab().save(folder + QStringLiteral("/settings-start.png")));

    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "CreateDir"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(rig.settings.get(), "CheckBox1"), Qt::LeftButton);
    auto* grid = Find<ColorGrid>(rig.settings.get(), "CColorGrid1");
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(11).center());
    auto* header = Find<GradeHeader>(rig.settings.get(), "HeaderControl1");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, 15));
    // The same drag as in the divider test, so the picture shows the first boundary at 33%.
    Drag(header->viewport(), QPoint(155 - 1, 15), QPoint(200 - 1, 15));
    QTest::qWait(100);
    QVERIFY(rig.settings->grab().save(folder + QStringLiteral("/settings-colour.png")));

    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(250, 240, 200));
    {
      // The painter lives in its own block so that it has finished with the image before the image
      // is saved.
      QPainter p(&picture);
      p.setPen(QPen(Qt::darkBlue, 6));
      p.drawEllipse(QRect(40, 30, 220, 140));
    }
    const QString png = QString::fromStdString(rig.Path("fon.png"));
    QVERIFY(picture.save(png, "PNG"));
    rig.settings->SetPictureChooser([png] { return png; });
    QTest::mouseClick(Find<QPushButton>(rig.settings.get(), "OpenFonBmp"), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(rig.settings->grab().save(folder + QStringLiteral("/settings-picture.png")));
  }
};

KVIZOR_WINDOW_TEST_MAIN(SettingsWindowTest)

#include "settings_window_test.moc"

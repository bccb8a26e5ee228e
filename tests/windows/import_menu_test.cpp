// "Импорт…" and "Экспорт…" in the real window: a file chosen in the dialog, its questions in the test
// and on the navigator, one Ctrl+Z taking them away again, and the exported file re-read.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/fonts.h"
#include "windows/application.h"
#include "windows/main_window.h"
#include "window_steps.h"

using namespace kvizor;
using namespace kvizor::windows;

namespace {

// Chooses `path` in the next file dialog of that name, then closes the message box that follows,
// keeping its text.
void ChooseFileThenCloseTheBox(const char* dialogName, const QString& path, QString* boxText) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != QLatin1String(dialogName)) {
      ChooseFileThenCloseTheBox(dialogName, path, boxText);
      return;
    }
    dialog->selectFile(path);
    std::function<void()>* look = new std::function<void()>;
    *look = [=] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(10, *look);
        return;
      }
      if (boxText) *boxText = box->text();
      box->close();
      delete look;
    };
    if (boxText) QTimer::singleShot(0, *look);
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own Open button does
  });
}

}  // namespace

class ImportMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void importsUndoesAndExports() {
    QTemporaryDir scratch;
    const FontCatalog fonts;
    Application app(testing::TestStartOptions(scratch, &fonts));
    app.Window().show();

    const QString gift = scratch.filePath(QStringLiteral("q.gift"));
    std::ofstream(gift.toStdString(), std::ios::binary)
        << "::A:: Сколько будет 2+2? {=4 ~5}\n\n::B:: Столица России? {=Москва =москва}\n\n::C:: эссе {}\n";
    auto* import = app.Window().findChild<QAction*>(QStringLiteral("MenuImport"));
    auto* exportAction = app.Window().findChild<QAction*>(QStringLiteral("MenuExport"));
    QVERIFY(import && exportAction);
    QCOMPARE(import->text(), QString::fromUtf8("Импорт…"));

    QString summary;
    ChooseFileThenCloseTheBox("ImportDialog", gift, &summary);
    import->trigger();
    QVERIFY(summary.startsWith(QString::fromUtf8("Добавлено вопросов: 2.")));
    QVERIFY(summary.contains(QString::fromUtf8("«C»")));
    auto* status = app.Window().findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->text(), QString::fromUtf8("Добавлено вопросов: 2."));
    TestDocument& doc = app.Document();
    QCOMPARE(doc.VoprMax, 2);
    QCOMPARE(QString::fromStdString(Cp1251ToUtf8(doc.Questions[1].VoprNomPravOtv)), QString::fromUtf8("строка"));

    // One undo takes the import back whole (the program's Undo, as Ctrl+Z outside a text field).
    auto* undo = app.Window().findChild<QAction*>(QStringLiteral("Undo"));
    auto* redo = app.Window().findChild<QAction*>(QStringLiteral("Redo"));
    QVERIFY(undo && redo);
    undo->trigger();
    QCOMPARE(doc.VoprMax, 0);
    QCOMPARE(doc.SlotCount(), 1);
    redo->trigger();
    QCOMPARE(doc.VoprMax, 2);

    const QString xml = scratch.filePath(QStringLiteral("out.xml"));
    ChooseFileThenCloseTheBox("ExportDialog", xml, nullptr);
    exportAction->trigger();
    auto text = ReadWholeFile(xml.toStdString());
    QVERIFY(text.ok());
    QVERIFY(text.value().find("<text>Столица России?</text>") != std::string::npos);

    // The same dialog offers the whole test as a package for a learning platform.
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) filters = dialog->nameFilters();
    });
    const QString zip = scratch.filePath(QStringLiteral("Тест.zip"));
    ChooseFileThenCloseTheBox("ExportDialog", zip, nullptr);
    exportAction->trigger();
    QVERIFY2(filters.filter(QString::fromUtf8("Пакет SCORM 1.2 (*.zip)")).size() == 1, qPrintable(filters.join('|')));
    auto package = ReadWholeFile(zip.toStdString());
    QVERIFY(package.ok());
    QCOMPARE(QByteArray::fromStdString(package.value().substr(0, 4)), QByteArray("PK\x03\x04"));
    QVERIFY(package.value().find("imsmanifest.xml") != std::string::npos);
  }

  // The entry chosen in the dialog decides the format, and a bare name gets that format's extension; the
  // filters read as names with plain patterns, and the status line names the file written.
  void exportFollowsTheChosenFilter() {
    QTemporaryDir scratch;
    const FontCatalog fonts;
    Application app(testing::TestStartOptions(scratch, &fonts));
    app.Window().show();
    TestDocument& doc = app.Document();
    doc.Questions[0].Lines[0].Text = Win("Два плюс два? ");
    doc.Questions[0].Lines[0].Pictures.assign(doc.Questions[0].Lines[0].Text.size());
    auto* exportAction = app.Window().findChild<QAction*>(QStringLiteral("MenuExport"));

    struct Case {
      const char* filter;
      const char* typed;
      const char* written;
      const char* mark;  // what the written file must hold
    };
    const Case cases[] = {
        {"Moodle XML (*.xml)", "bare", "bare.xml", "<quiz>"},
        {"Файлы GIFT (*.gift *.txt)", "plain", "plain.gift", "// KVIZOR:"},
        {"Файлы GIFT (*.gift *.txt)", "kept.txt", "kept.txt", "// KVIZOR:"},
        {"Файлы GIFT (*.gift *.txt)", "named.XML", "named.XML", "<quiz>"},
    };
    for (const Case& c : cases) {
      QStringList offered;
      const QString typed = scratch.filePath(QString::fromUtf8(c.typed));
      const QString filter = QString::fromUtf8(c.filter);
      QTimer::singleShot(0, [&] {
        std::function<void()> pick = [&] {
          auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          if (!dialog) return QTimer::singleShot(10, pick);
          offered = dialog->nameFilters();
          dialog->selectNameFilter(filter);
          dialog->selectFile(typed);
          static_cast<QDialog*>(dialog)->accept();
        };
        pick();
      });
      exportAction->trigger();
      QVERIFY2(offered.contains(filter), qPrintable(offered.join(QStringLiteral(" | "))));
      auto text = ReadWholeFile(scratch.filePath(QString::fromUtf8(c.written)).toStdString());
      QVERIFY2(text.ok(), c.written);
      QVERIFY2(text.value().find(c.mark) != std::string::npos, c.written);
      auto* status = app.Window().findChild<QLabel*>(QStringLiteral("Label1"));
      QVERIFY(status->isVisible());
      QVERIFY2(status->text().contains(QString::fromUtf8(c.written)), qPrintable(status->text()));
    }
    QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("bare.gift"))));

    // The dialog asked about "bare", not about the "bare.xml" the extension makes of it: the program asks,
    // and "Нет" leaves the file as it was.
    const QString bareXml = scratch.filePath(QStringLiteral("bare.xml"));
    std::ofstream(bareXml.toStdString(), std::ios::binary) << "kept";
    QString asked;
    QTimer::singleShot(0, [&] {
      std::function<void()> pick = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return QTimer::singleShot(10, pick);
        dialog->selectNameFilter(QStringLiteral("Moodle XML (*.xml)"));
        dialog->selectFile(scratch.filePath(QStringLiteral("bare")));
        std::function<void()> answer = [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (!box) return QTimer::singleShot(10, answer);
          asked = box->text();
          box->findChild<QAbstractButton*>(QStringLiteral("No"))->click();
        };
        QTimer::singleShot(0, answer);
        static_cast<QDialog*>(dialog)->accept();
      };
      pick();
    });
    exportAction->trigger();
    QCOMPARE(asked, QString::fromUtf8("Файл «bare.xml» уже есть. Заменить его?"));
    QCOMPARE(QString::fromStdString(ReadWholeFile(bareXml.toStdString()).value()), QStringLiteral("kept"));
  }
};

QTEST_MAIN(ImportMenuTest)
#include "import_menu_test.moc"

#pragma once
// What the window tests do alike: find a control by its name, start the whole program in a scratch
// folder, drag as a hand does, and ask a page in the preview.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "windows/application.h"
#include "windows/main_window.h"

namespace kvizor::windows::testing {

// The control of that name below `root`; a test without it cannot go on.
template <class T>
T* Find(QWidget* root, const QString& name) {
  T* w = root->findChild<T*>(name);
  if (!w) qFatal("no control %s", qPrintable(name));
  return w;
}

// The program as the tests start it: its first current folder is `folder`, and its server takes a port
// the system hands out, on the loopback only. Null `fonts` takes the machine's own.
inline StartOptions TestStartOptions(const QTemporaryDir& folder, const FontCatalog* fonts) {
  StartOptions o;
  o.startFolder = folder.path().toStdString();
  o.fonts = fonts;
  o.server.port = 0;
  o.server.listenAddress = "127.0.0.1";
  return o;
}

// `doc` as the project file `name` in `folder` (made when missing); its path.
inline std::string WriteProjectFile(const TestDocument& doc, const std::string& folder, const std::string& name) {
  std::vector<std::string> lines;
  const FontCatalog fonts;
  if (WriteSummaryText(doc, fonts, {}, lines)) qFatal("summary");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << PackSummaryText(JoinLines(lines));
  return path;
}

// The program started in `folder` on `startupPath` (none for empty), its window shown.
inline std::unique_ptr<Application> StartShown(const QTemporaryDir& folder, const FontCatalog* fonts,
                                               const std::string& startupPath = {}) {
  StartOptions o = TestStartOptions(folder, fonts);
  o.startupPath = startupPath;
  auto app = std::make_unique<Application>(o);
  app->Window().show();
  return app;
}

// Typing as a keyboard does, one character after another (the test's own key tables know only ASCII).
inline void TypeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// A drag with the button held down all the way, as a hand does; QTest's own moves carry no buttons.
inline void Drag(QWidget* target, QPoint from, QPoint to) {
  auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// One request to the program's server on the loopback; the reply read until the server closes.
inline QByteArray AskServer(int port, const QByteArray& request) {
  QTcpSocket client;
  client.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!client.waitForConnected(5000)) return {};
  client.write(request);
  QByteArray reply;
  while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(3000)) reply += client.readAll();
  return reply + client.readAll();
}

// A pupil's result as the results script posts it (the body form-encoded).
inline QByteArray ResultPost(const QByteArray& body) {
  return "POST /.kvizor/result HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Runs a script in the page and waits for its answer.
inline QVariant Evaluate(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000)) qWarning("no answer from the page to %s", qPrintable(script));
  return result;
}

}  // namespace kvizor::windows::testing

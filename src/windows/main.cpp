// The desktop program: one optional argument, the project file to open at start.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <QMessageBox>

#include "authoring/startup_path.h"
#include "windows/application.h"
#include "windows/web_engine_setup.h"

int main(int argc, char** argv) {
  kvizor::windows::PrepareWebEngine();
  kvizor::windows::KvizorApplication app(argc, argv);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  try {
    kvizor::windows::StartOptions options;
    options.startupPath = kvizor::authoring::StartupPathOf(arguments);
    kvizor::windows::Application program(options);
    program.Window().show();
    return app.exec();
  } catch (const std::exception& e) {
    // An error before the message loop runs ends the program after it has been shown.
    QMessageBox::critical(nullptr, QStringLiteral("KVIZOR"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}

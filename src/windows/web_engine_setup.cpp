#include "windows/web_engine_setup.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>

namespace kvizor::windows {

void PrepareWebEngine() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) setenv("QT_QUICK_BACKEND", "software", 0);
  // The engine shares its drawing contexts with the widgets; Qt asks for this before the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace kvizor::windows

#pragma once
// What the embedded browser of the preview needs before the application object exists.

namespace kvizor::windows {

// Call before QApplication is made. The browser engine refuses to start its sandbox for the root user,
// so the sandbox is switched off then, and only then. Without a display of its own (the offscreen
// platform of the tests) the engine draws in software. Settings the caller made in the environment win.
void PrepareWebEngine();

}  // namespace kvizor::windows

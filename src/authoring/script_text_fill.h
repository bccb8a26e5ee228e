#pragma once
// Which of the script window's three text views still waits for the texts of the last generation. A
// view is filled only once it is seen: filling all three at every generation or load cost most of the
// time the teacher waited (the page script of a big test is megabytes), and a hidden view shows nothing.

#include <array>
#include <optional>

#include "authoring/window_seams.h"

namespace kvizor::authoring {

class ScriptTextFill {
 public:
  // The texts were generated or loaded anew: every view waits.
  void TextsChanged() { waiting_.fill(true); }
  // The view to fill now: the one in front (none while the preview is), when the window is seen and the
  // view waits. The caller fills it and reports it with Filled.
  std::optional<ScriptText> ToFill(std::optional<ScriptText> front, bool windowShown) const {
    if (!front || !windowShown || !waiting_[Index(*front)]) return std::nullopt;
    return front;
  }
  void Filled(ScriptText which) { waiting_[Index(which)] = false; }
  bool Waiting(ScriptText which) const { return waiting_[Index(which)]; }

 private:
  static std::size_t Index(ScriptText which) { return static_cast<std::size_t>(which); }
  std::array<bool, 3> waiting_{true, true, true};
};

}  // namespace kvizor::authoring

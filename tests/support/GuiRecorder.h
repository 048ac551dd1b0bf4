#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/ui/Gui.h"

namespace sr::test {

/// A GUI backend for headless tests: added to the scene's systems it installs itself for every
/// GUI pass, records what each pass drew (areas, buttons and labels with their style and tint)
/// and reports a press for the button a test asked to press.
class GuiRecorder final : public FrameSystem, public GuiBackend {
 public:
  struct Control {
    enum class Kind { Area, Button, Label } kind;
    std::string text;  // empty for an area
    GuiRect area;      // areas only
    GuiStyle style;
    Color tint;
  };

  /// What the last finished pass drew, in order.
  const std::vector<Control>& LastPass() const { return last; }
  /// Passes finished so far.
  int Passes() const { return passes; }
  /// The next pass reports a press on the `occurrence`-th button (0-based) reading `text`.
  void Press(std::string_view text, int occurrence = 0) {
    pressText = std::string(text);
    pressOccurrence = occurrence;
  }
  /// Texts of the last pass's controls of one kind, in order.
  std::vector<std::string> Texts(Control::Kind kind) const {
    std::vector<std::string> texts;
    for (const Control& control : last)
      if (control.kind == kind) texts.push_back(control.text);
    return texts;
  }

  void BeginGuiPass() override {
    running.clear();
    seen = 0;
    Gui::SetBackend(this);
  }
  void EndGuiPass() override {
    Gui::SetBackend(nullptr);
    last.swap(running);
    pressText.clear();
    ++passes;
  }

  void BeginArea(const GuiRect& pixels) override {
    running.push_back(Control{Control::Kind::Area, "", pixels, {}, {}});
  }
  void EndArea() override {}
  bool Button(std::string_view text, const GuiStyle& style, Color tint) override {
    running.push_back(Control{Control::Kind::Button, std::string(text), {}, style, tint});
    return !pressText.empty() && text == pressText && seen++ == pressOccurrence;
  }
  void Label(std::string_view text, const GuiStyle& style, Color tint) override {
    running.push_back(Control{Control::Kind::Label, std::string(text), {}, style, tint});
  }

 private:
  std::vector<Control> running, last;
  std::string pressText;
  int pressOccurrence = 0;
  int seen = 0;
  int passes = 0;
};

}  // namespace sr::test

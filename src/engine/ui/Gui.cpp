#include "engine/ui/Gui.h"

#include "engine/core/RunStatic.h"

namespace sr {
namespace {

// Skin and tint are app-run state: a fresh run starts with the defaults.
RunStatic<GuiSkin> skin;
RunStatic<Color> tint;

}  // namespace

GuiSkin& Gui::Skin() {
  return *skin;
}

void Gui::SetColor(Color color) {
  *tint = color;
}

Color Gui::GetColor() {
  return *tint;
}

void Gui::BeginArea(const GuiRect& pixels) {
  if (backend != nullptr) backend->BeginArea(pixels);
}

void Gui::EndArea() {
  if (backend != nullptr) backend->EndArea();
}

bool Gui::Button(std::string_view text) {
  return backend != nullptr && backend->Button(text, skin->button, *tint);
}

void Gui::Label(std::string_view text) {
  if (backend != nullptr) backend->Label(text, skin->label, *tint);
}

}  // namespace sr

#include "engine/platform/GuiLayer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cfloat>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/gl/GlApi.h"

namespace sr {
namespace {

// A bold sans face reads at phone sizes; the fonts-dejavu-core package installs it. ImGui's own
// bitmap font stands in where it is missing.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kFontAtlasSize = 32.0f;  // pixels; smaller and larger text scales from it

constexpr ImGuiWindowFlags kAreaFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

ImVec4 Tinted(const ImVec4& colour, Color tint) {
  return ImVec4(colour.x * tint.r, colour.y * tint.g, colour.z * tint.b, colour.w * tint.a);
}

}  // namespace

GuiLayer::GuiLayer(bool gles) {
  IMGUI_CHECKVERSION();
  context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout comes from code each pass; nothing to remember
  io.LogFilename = nullptr;
  if (!ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core")) {
    Log::Error("the immediate-mode GUI cannot start on this GL context");
    return;
  }
  LoadFont();
  ApplyStyle();
  ready = true;
}

GuiLayer::~GuiLayer() {
  if (Gui::IsDrawing()) Gui::SetBackend(nullptr);
  ImGui::SetCurrentContext(context);
  if (ready) ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context);
}

void GuiLayer::LoadFont() {
  ImGuiIO& io = ImGui::GetIO();
  std::error_code ec;
  if (std::filesystem::exists(kFontFile, ec) &&
      io.Fonts->AddFontFromFileTTF(kFontFile, kFontAtlasSize) != nullptr) {
    fontBase = kFontAtlasSize;
    return;
  }
  Log::Warning("GUI font ", kFontFile, " is missing; using ImGui's built-in font");
  io.Fonts->AddFontDefault();
  fontBase = 13.0f;
}

void GuiLayer::ApplyStyle() {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  // Neutral greys and white text, so that a tint colours the panel and its text alike.
  style.Colors[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
  style.Colors[ImGuiCol_Button] = ImVec4(0.22f, 0.22f, 0.22f, 0.9f);
  style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.34f, 0.34f, 0.34f, 0.95f);
  style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.46f, 0.46f, 0.46f, 1.0f);
  style.FrameRounding = 6.0f;
  style.FramePadding = ImVec2(8.0f, 6.0f);
  style.ItemSpacing = ImVec2(6.0f, 6.0f);
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  style.WindowBorderSize = 0.0f;
}

void GuiLayer::SetView(Vec2 points, Vec2 scale) {
  if (points.x <= 0.0f || points.y <= 0.0f || scale.x <= 0.0f || scale.y <= 0.0f) return;
  viewPoints = points;
  pixelsPerPoint = scale;
}

void GuiLayer::PointerMoved(Vec2 point) {
  pointer = point;
}

void GuiLayer::PointerButton(Vec2 point, bool down) {
  pointer = point;
  pointerDown = down;
  pressLatched = pressLatched || down;
}

void GuiLayer::PointerLeft() {
  if (!pointerDown) pointer = Vec2(-1.0e30f);
}

bool GuiLayer::WantsPress(Vec2 windowPoint) const {
  if (!ready) return false;
  for (const Area& area : areas) {
    if (windowPoint.x >= area.min.x && windowPoint.x < area.max.x && windowPoint.y >= area.min.y &&
        windowPoint.y < area.max.y)
      return true;
  }
  if (!framed) return false;  // ImGui's wish dates from the last pass that drew
  ImGui::SetCurrentContext(context);
  return ImGui::GetIO().WantCaptureMouse;
}

// The view and the pointer as the platform last reported them. A press shorter than a frame
// still shows for one pass.
void GuiLayer::FeedPointer() {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(viewPoints.x, viewPoints.y);
  io.DisplayFramebufferScale = ImVec2(pixelsPerPoint.x, pixelsPerPoint.y);
  io.DeltaTime = Time::unscaledDeltaTime > 0.0f ? Time::unscaledDeltaTime : 1.0f / 60.0f;
  io.MousePos = pointer.x < -1.0e29f ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(pointer.x, pointer.y);
  io.MouseDown[0] = pointerDown || pressLatched;
  pressLatched = false;
}

void GuiLayer::BeginGuiPass() {
  if (!ready) return;
  framed = false;
  areas.clear();
  openAreas = 0;
  implicitArea = false;
  areaCount = 0;
  controlCount = 0;
  Gui::SetBackend(this);
}

// The ImGui frame opens at the pass's first control: a pass that draws nothing (the usual one)
// leaves ImGui, its GL objects and its font atlas alone, and the first frame does not wait for
// them.
void GuiLayer::EnsureFrame() {
  if (framed) return;
  framed = true;
  ImGui::SetCurrentContext(context);
  ImGui_ImplOpenGL3_NewFrame();
  FeedPointer();
  ImGui::NewFrame();
}

void GuiLayer::EndGuiPass() {
  if (!ready) return;
  Gui::SetBackend(nullptr);
  if (!framed) {
    pressLatched = false;  // a press no control saw is over
    return;
  }
  ImGui::SetCurrentContext(context);
  while (openAreas > 0)
    EndArea();
  if (implicitArea) CloseArea();
  ImGui::Render();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);  // over the picture, in the window
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void GuiLayer::BeginArea(const GuiRect& pixels) {
  EnsureFrame();
  const Vec2 scale = pixelsPerPoint;
  ImGui::SetNextWindowPos(ImVec2(pixels.x / scale.x, pixels.y / scale.y), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(pixels.width / scale.x, pixels.height / scale.y),
                           ImGuiCond_Always);
  const std::string name = "##area" + std::to_string(areaCount++);
  ImGui::Begin(name.c_str(), nullptr, kAreaFlags);
  ++openAreas;
}

void GuiLayer::EndArea() {
  if (openAreas == 0) return;  // an unmatched EndArea is ignored, as ImGui would assert
  CloseArea();
  --openAreas;
}

// Records where the area really lies (a fitted default area grows with its content).
void GuiLayer::CloseArea() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  areas.push_back(Area{Vec2(pos.x, pos.y), Vec2(pos.x + size.x, pos.y + size.y)});
  ImGui::End();
}

// Controls outside any area stack in a default area at the top-left corner, fitted to them.
void GuiLayer::EnsureArea() {
  EnsureFrame();
  if (openAreas > 0 || implicitArea) return;
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
  ImGui::Begin("##area-default", nullptr, kAreaFlags | ImGuiWindowFlags_AlwaysAutoResize);
  implicitArea = true;
}

// Font size and tint for the next control; the caller pops `colours` style colours after it.
void GuiLayer::PrepareControl(const GuiStyle& style, Color tint, int colours) {
  EnsureArea();
  const float size = style.fontSize > 0.0f ? style.fontSize : kDefaultFontSize;
  ImGui::SetWindowFontScale(size / pixelsPerPoint.y / fontBase);
  const ImGuiStyle& base = ImGui::GetStyle();
  const ImGuiCol tinted[] = {ImGuiCol_Text, ImGuiCol_Button, ImGuiCol_ButtonHovered,
                             ImGuiCol_ButtonActive};
  for (int i = 0; i < colours; ++i)
    ImGui::PushStyleColor(tinted[i], Tinted(base.Colors[tinted[i]], tint));
  ImGui::PushID(controlCount++);  // two controls with one text stay two controls
}

bool GuiLayer::Button(std::string_view text, const GuiStyle& style, Color tint) {
  PrepareControl(style, tint, 4);
  const std::string label(text);
  const bool pressed = ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 0.0f));
  ImGui::PopID();
  ImGui::PopStyleColor(4);
  return pressed;
}

void GuiLayer::Label(std::string_view text, const GuiStyle& style, Color tint) {
  PrepareControl(style, tint, 1);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopID();
  ImGui::PopStyleColor(1);
}

}  // namespace sr

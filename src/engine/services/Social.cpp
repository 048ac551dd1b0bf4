#include "engine/services/Social.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RunStatic.h"

namespace sr {
namespace {

struct SocialState {
  bool initialized = false;
  bool failInitialization = false;
  Social::HideShowCallback onHideShow;  // kept from the last successful Initialize()
  int initializeCount = 0;
  int activationCount = 0;
};

RunStatic<SocialState>& State() {
  static RunStatic<SocialState> state;
  return state;
}

}  // namespace

bool Social::IsInitialized() {
  return State()->initialized;
}

void Social::Initialize(InitializedCallback onInitialized, HideShowCallback onHideShow) {
  SocialState& state = *State();
  ++state.initializeCount;
  if (!state.failInitialization) {
    state.initialized = true;
    state.onHideShow = std::move(onHideShow);
  }
  // Last, with the state settled: the callback asks IsInitialized() and may call ActivateApp().
  if (onInitialized) onInitialized();
}

void Social::ActivateApp() {
  SocialState& state = *State();
  if (!state.initialized) {
    Log::Warning("social: app activation reported before initialisation; ignored");
    return;
  }
  ++state.activationCount;
}

void Social::NotifyAppHidden(bool hidden) {
  // A copy: the callback may initialise again and replace the one being called.
  const HideShowCallback callback = State()->onHideShow;
  if (callback) callback(!hidden);
}

void Social::SetFailInitialization(bool fail) {
  State()->failInitialization = fail;
}

int Social::InitializeCount() {
  return State()->initializeCount;
}

int Social::ActivationCount() {
  return State()->activationCount;
}

void Social::ResetForNewRun() {
  *State() = SocialState{};
}

}  // namespace sr

#pragma once

#include <functional>

namespace sr {

/// The local stand-in for the social SDK, reached statically like the real one. The game asks
/// whether it is initialised, initialises it with a completion callback and a hide/show
/// callback, and reports that the app was activated:
///
///   if (Social::IsInitialized()) Social::ActivateApp();
///   else Social::Initialize(onInitialized, onHideShow);
///
/// The stand-in initialises at once, inside Initialize(). The platform's app-background events
/// reach the stored hide/show callback through NotifyAppHidden().
///
/// Failure (SetFailInitialization(true), for tests): Initialize() still calls the completion
/// callback, as the real SDK does, but IsInitialized() stays false, so the caller can tell; the
/// hide/show callback is not kept and ActivateApp() is refused.
///
/// The hide/show callback outlives scene loads: bind it to nothing a scene load destroys.
/// All state belongs to the app run: it starts fresh with every run (RunStatics::ResetAll(), or
/// ResetForNewRun()).
class Social {
 public:
  using InitializedCallback = std::function<void()>;
  using HideShowCallback = std::function<void(bool isGameShown)>;

  /// True once an Initialize() of this run has succeeded.
  static bool IsInitialized();
  /// Initialises at once, keeps `onHideShow`, then calls `onInitialized` (empty callbacks are
  /// allowed). Initialising again replaces the kept hide/show callback and calls back again.
  static void Initialize(InitializedCallback onInitialized, HideShowCallback onHideShow);
  /// Records the app's activation. Before a successful Initialize() the call is refused with a
  /// warning, as the real SDK refuses it.
  static void ActivateApp();

  /// The platform side: the app went to the background (`hidden`) or came back. Calls the kept
  /// hide/show callback with isGameShown = !hidden; does nothing when none is kept.
  static void NotifyAppHidden(bool hidden);

  /// Makes later Initialize() calls of this run fail (tests). Default: false.
  static void SetFailInitialization(bool fail);
  /// Initialize() calls in this run, failed ones included.
  static int InitializeCount();
  /// ActivateApp() calls recorded in this run (refused ones are not).
  static int ActivationCount();

  /// Forgets everything of the run: not initialised, no callback, counts zero, failure off.
  static void ResetForNewRun();
};

}  // namespace sr

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace sr {

/// The program's build version. A replay records it and is refused by any other build, because
/// another build's behaviours may answer the same input differently.
inline constexpr std::string_view kBuildVersion = "0.1.0";
/// The layout of replay files this code writes and reads.
inline constexpr int kReplayFormatVersion = 2;
/// The first line of every replay file.
inline constexpr std::string_view kReplayMagic = "spellrun-replay";
/// The longest run a replay may describe: four hours of 1/60 s frames. A longer one is refused,
/// since playing it would hold the program for days.
inline constexpr int64_t kMaxReplayFrames = 4 * 60 * 60 * 60;
/// Larger files are refused unread.
inline constexpr std::uintmax_t kMaxReplayBytes = 64u << 20;
/// The largest view side a replay may state, pixels; larger than any display or GL surface.
inline constexpr int kMaxReplayViewSide = 16384;
/// A replay's level when its scene has no levels.
inline constexpr int64_t kNoLevel = -1;

/// One recorded event and the frame (Time::frameCount, the first frame is 1) it was applied in.
struct ReplayEvent {
  int64_t frame = 0;  ///< frame the event was applied in, 1-based
  InputEvent event;   ///< what happened

  /// Exact equality.
  friend bool operator==(const ReplayEvent&, const ReplayEvent&) = default;
};

/// A run's input: everything needed, with the same build and the same starting stored settings,
/// to play the run again to the bit. The file is UTF-8 text, one record per line:
///
///   spellrun-replay
///   version 2 0.1.0                   format version, then the build version
///   seed 7                            seed of the shared random generator
///   step 0.016666666666666666         real seconds per frame (17 digits: exact double)
///   scene MainScene                   start scene (the rest of the line)
///   level 2                           level selected at the start (from 0), or none
///   view 1080 1920                    the view's width and height, pixels
///   frames 120                        frames the run lasted
///   3 touch down 540 960 0            frame, touch, phase, x, y (pixels of the view, origin
///                                     bottom-left, 9 digits: exact), finger
///   5 key down escape                 frame, key, down|up, key name (see KeyCode.h)
///   end 2                             number of event lines; nothing may follow
///
/// Event frames run from 1 to `frames` and never go back. A file that breaks any rule is refused
/// with one message naming the line.
///
/// Positions are pixels of the recorded view; a playback maps them into the view it plays in,
/// each axis by the ratio of the two views' sides, so a view of the recorded shape at any size
/// presses the same buttons and deflects the joysticks (whose reach scales with the canvas) the
/// same. Other stored settings are not in the file: a playback starts from whatever the data
/// directory holds besides the level, so play a replay on a fresh data directory (or the one the
/// recording started from) to get the recorded run's end state.
struct Replay {
  std::string build{kBuildVersion};  ///< build version that recorded it
  uint64_t seed = 1;                 ///< seed of the shared random generator
  double frameStep = 1.0 / 60.0;     ///< real seconds per frame
  std::string scene;                 ///< the scene the run started in
  int64_t level = kNoLevel;          ///< the level selected at the start, from 0; or kNoLevel
  int viewWidth = 1080;              ///< the recorded view's width, pixels
  int viewHeight = 1920;             ///< the recorded view's height, pixels
  int64_t frames = 0;                ///< frames the run lasted
  std::vector<ReplayEvent> events;   ///< in the order applied

  /// The file's text.
  std::string ToText() const;
  /// Reads a file's text into `out`. On a fault returns false with `error` naming the line
  /// ("line 7: …") and leaves `out` unspecified.
  static bool Parse(std::string_view text, Replay& out, std::string& error);

  /// Writes the file. Returns false with `error` when it cannot be written or the replay cannot
  /// be expressed (a scene name with a line break).
  bool Save(const std::filesystem::path& file, std::string& error) const;
  /// Reads a file; on a fault returns false with `error` starting with the file's path.
  static bool Load(const std::filesystem::path& file, Replay& out, std::string& error);
};

/// Records every event the input system applies into a replay (the header fields are the
/// caller's to fill), its positions mapped from the Screen's view of the moment into the
/// replay's view.
class ReplayRecorder final : public InputRecorder {
 public:
  /// Appends to `target`, which must outlive the recorder.
  explicit ReplayRecorder(Replay& target) : replay(target) {}
  void OnApplied(int64_t frame, const InputEvent& event) override;

 private:
  Replay& replay;
};

/// Feeds a replay's events to the input system in the frames they were recorded in, their
/// positions mapped from the replay's view into the Screen's view of the moment. After its last
/// event it feeds nothing.
class ReplayPlayer final : public InputFeed {
 public:
  /// Plays `source`, which must outlive the player.
  explicit ReplayPlayer(const Replay& source) : replay(source) {}
  void Feed(int64_t frame, std::vector<InputEvent>& out) override;
  /// True once every event has been fed.
  bool Finished() const { return next >= replay.events.size(); }

 private:
  const Replay& replay;
  size_t next = 0;
};

}  // namespace sr

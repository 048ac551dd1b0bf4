#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

template <class T>
class TypeBuilder;

/// Clip names are read as strings (null = none); the recipe file must exist.
template <>
struct FieldCodec<AudioClipRef> : PlainCopy<AudioClipRef> {
  static void Read(const Json& j, AudioClipRef& out, ReadContext& ctx, const std::string& path);
};

/// Plays clips through the current audio device: one main voice (Play, Stop, loop) and any
/// number of overlapping one-shots. Volume changes reach the voices already playing. The main
/// voice may fade in when it starts and fade out when it is stopped or replaced (real time, so
/// slow motion does not stretch it). A source that is disabled, deactivated or destroyed falls
/// silent at once.
class AudioSource : public Behaviour {
 public:
  AudioClipRef clip;          ///< what Play plays
  float volume = 1.0f;        ///< 0..1; one-shots play at volume × their scale
  bool loop = false;          ///< the main voice starts again at its end
  bool playOnEnable = false;  ///< Play whenever the source becomes enabled and active
  float fadeIn = 0.0f;        ///< real s the main voice takes to rise to `volume`; 0 = at once
  float fadeOut = 0.0f;       ///< real s the main voice takes to fall silent; 0 = cut at once

  /// The data fields above, and Play, Stop and SetVolume for UI events.
  static void Describe(TypeBuilder<AudioSource>& type);

  /// Plays `clip` from its beginning as the main voice, restarting it if it was playing (the old
  /// voice fades out beside it). Like PlayOneShot, does nothing unless the source is enabled and
  /// active. A clip still being made (ClipLibrary's workers) starts at the first frame it is
  /// ready, and counts as playing meanwhile.
  void Play();
  /// Stops every one-shot of this source, and the main voice (over `fadeOut`).
  void Stop();
  /// Plays `oneShot` once at volume × `volumeScale`, cutting off nothing else; one still being
  /// made starts at the first frame it is ready, unless the source is stopped first.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
  /// True while the main voice sounds (one-shots do not count).
  bool IsPlaying() const;

  /// Sets the volume (clamped to 0..1) of this source and of what it is playing.
  void SetVolume(float value);
  float GetVolume() const { return volume; }

  /// Plays when `playOnEnable` is set.
  void OnEnable() override;
  /// Starts what waited for its clip, and moves the fades on.
  void OnFrame() override;
  /// Stops every voice of this source.
  void OnDisable() override;
  /// Takes room for the voices it keeps track of.
  void OnEnterScene() override;
  /// Stops every voice of this source that is still on the current device.
  ~AudioSource() override;

 private:
  struct OneShot {
    VoiceId voice = 0;
    float scale = 1.0f;
  };
  struct Fading {
    VoiceId voice = 0;
    float level = 1.0f;  // of `volume`, falling to 0
  };
  struct WaitingShot {
    AudioClipRef clip;  // still being made when it was played
    float scale = 1.0f;
  };
  void StartMain(AudioDevice& current, const std::shared_ptr<const AudioClip>& made);
  void StartOneShot(AudioDevice& current, const std::shared_ptr<const AudioClip>& made,
                    float scale);
  void StartWhatIsReady();
  bool OnDevice() const;
  void ReleaseMain();
  void StopVoices();
  void ForgetFinished();

  AudioDevice* device = nullptr;  // the device the voices below play on
  VoiceId mainVoice = 0;
  float mainLevel = 1.0f;  // of `volume`, rising to 1 while the main voice fades in
  std::vector<OneShot> oneShots;
  std::vector<Fading> fading;  // main voices on their way out
  bool mainWaits = false;      // Play() was asked while `clip` was still being made
  std::vector<WaitingShot> waitingShots;
};

/// Registers the audio components with the type registry, so data can name them.
void RegisterAudioTypes();

}  // namespace sr

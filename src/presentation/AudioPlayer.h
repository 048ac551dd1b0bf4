#pragma once

// The game's sound service: music, the slow-motion loop and every one-shot effect, with the two
// player volumes kept in stored settings. Sits on the scene object named "AudioPlayer", whose
// own AudioSource plays the effects; the music and slow-motion sources are referenced (put them
// on other objects, or the effects source may be taken for one of them). Gameplay code plays
// effects through the static Play/PlayRandom and the clips published in the static fields.

#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/NamedService.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/ui/Slider.h"

namespace spellrun {

/// Music, slow-motion loop and sound effects, found by the scene-object name "AudioPlayer".
class AudioPlayer final : public sr::Behaviour {
 public:
  static constexpr std::string_view AUDIO_PLAYER_OBJECT_NAME = "AudioPlayer";  ///< service object
  static constexpr std::string_view AUDIO_VOLUME_PREF_KEY = "AudioVolume";     ///< float, 0..1
  static constexpr std::string_view MUSIC_VOLUME_PREF_KEY = "MusicVolume";     ///< float, 0..1

  sr::Ref<sr::AudioSource> musicSource;  ///< plays the music (looping, from the scene)
  sr::Ref<sr::AudioSource> slomoSource;  ///< plays the slow-motion loop
  // Each clip below has its field here, its static further down and its row in the clip table
  // of AudioPlayer.cpp, which loads, publishes and checks them all.
  std::vector<sr::AudioClipRef> buttonClicks;  ///< one at random per button press
  sr::AudioClipRef win;                        ///< level won
  sr::AudioClipRef lose;                       ///< level lost
  sr::AudioClipRef positiveCollectible;        ///< (no player in the game)
  sr::AudioClipRef toggleClick;                ///< a toggle control changed
  sr::AudioClipRef moneySpent;                 ///< a purchase in the shop
  sr::AudioClipRef moneyCollected;             ///< money picked up
  sr::AudioClipRef successfulAction;           ///< (no player in the game)
  sr::AudioClipRef failedAction;               ///< a purchase refused
  sr::AudioClipRef jump;                       ///< ordinary jump
  sr::AudioClipRef jumpBig;                    ///< jump launched by a door
  sr::AudioClipRef boomTrigger;                ///< a trap or enemy blown up
  sr::AudioClipRef poofTrigger;                ///< an object removed in a puff
  sr::AudioClipRef popTrigger;                 ///< an enemy killed by another trap
  sr::AudioClipRef slashTrigger;               ///< an enemy cut by a katana
  std::vector<sr::AudioClipRef> pushTrigger;   ///< one at random per push
  sr::AudioClipRef smashTrigger;               ///< an enemy crushed by rotating spikes
  sr::AudioClipRef enchant;                    ///< a cast released onto highlighted objects
  sr::AudioClipRef carCollect;                 ///< the car speed boost begins
  sr::AudioClipRef carWearOff;                 ///< the car speed boost ends
  sr::Ref<sr::Slider> audioSlider;             ///< shows the effects volume; optional
  sr::Ref<sr::Slider> musicSlider;             ///< shows the music volume; optional

  /// The clips and sources of the service last resolved, valid from its creation on; read them
  /// at play time, not before the scene has been created.
  static inline sr::RunStatic<sr::Ref<sr::AudioSource>> MusicSource;
  static inline sr::RunStatic<sr::Ref<sr::AudioSource>> SlomoSource;
  static inline sr::RunStatic<std::vector<sr::AudioClipRef>> ButtonClicks;
  static inline sr::RunStatic<sr::AudioClipRef> Win;
  static inline sr::RunStatic<sr::AudioClipRef> Lose;
  static inline sr::RunStatic<sr::AudioClipRef> PositiveCollectible;
  static inline sr::RunStatic<sr::AudioClipRef> ToggleClick;
  static inline sr::RunStatic<sr::AudioClipRef> MoneySpent;
  static inline sr::RunStatic<sr::AudioClipRef> MoneyCollected;
  static inline sr::RunStatic<sr::AudioClipRef> SuccessfulAction;
  static inline sr::RunStatic<sr::AudioClipRef> FailedAction;
  static inline sr::RunStatic<sr::AudioClipRef> Jump;
  static inline sr::RunStatic<sr::AudioClipRef> JumpBig;
  static inline sr::RunStatic<sr::AudioClipRef> BoomTrigger;
  static inline sr::RunStatic<sr::AudioClipRef> PoofTrigger;
  static inline sr::RunStatic<sr::AudioClipRef> PopTrigger;
  static inline sr::RunStatic<sr::AudioClipRef> SlashTrigger;
  static inline sr::RunStatic<std::vector<sr::AudioClipRef>> PushTrigger;
  static inline sr::RunStatic<sr::AudioClipRef> SmashTrigger;
  static inline sr::RunStatic<sr::AudioClipRef> Enchant;
  static inline sr::RunStatic<sr::AudioClipRef> CarCollect;
  static inline sr::RunStatic<sr::AudioClipRef> CarWearOff;

  /// The data fields above, and the methods UI events call (volumes, music, button sounds).
  static void Describe(sr::TypeBuilder<AudioPlayer>& type);

  /// Plays one effect through the service, resolving it by name first. `volume` is a factor of
  /// the effects volume; a non-zero `delayInSeconds` (game time) defers it. With
  /// `distanceDropoff` the volume falls linearly from full at distance 0 to silence at
  /// `maxDistance` (farther still plays, silently); `maxDistance` 0 then plays nothing.
  static void Play(const sr::AudioClipRef& audioClip, float volume = 1.0f,
                   float delayInSeconds = 0.0f, bool distanceDropoff = false, float distance = 0.0f,
                   float maxDistance = 20.0f);
  /// As Play with one of `audioClips` picked at random; nothing when it is empty. The clip this
  /// service picked last is left out of the draw (variants are there so repeats do not grate);
  /// each of the others is equally likely.
  static void PlayRandom(const std::vector<sr::AudioClipRef>& audioClips, float volume = 1.0f,
                         float delayInSeconds = 0.0f, bool distanceDropoff = false,
                         float distance = 0.0f, float maxDistance = 20.0f);
  /// The service: the cached one while it lives, else looked up by name (its clips are then
  /// published again); nullptr when the scene has none.
  static AudioPlayer* Instance();
  /// A scene-set link to the service while it is set and alive, else Instance(): a scene that
  /// leaves the link empty still has sound.
  static AudioPlayer* LinkedOrInstance(const sr::Ref<AudioPlayer>& link);
  /// Resolves the service, then SetMusic(on).
  static void TurnMusic(bool on);
  /// Resolves the service; starts (true) or stops (false) the slow-motion loop.
  static void TurnSlomoLoop(bool on);

  /// Play, on this service.
  void PlayClip(const sr::AudioClipRef& audioClip, float volume = 1.0f, float delayInSeconds = 0.0f,
                bool distanceDropoff = false, float distance = 0.0f, float maxDistance = 20.0f);
  /// PlayRandom, on this service.
  void PlayRandomClip(const std::vector<sr::AudioClipRef>& audioClips, float volume = 1.0f,
                      float delayInSeconds = 0.0f, bool distanceDropoff = false,
                      float distance = 0.0f, float maxDistance = 20.0f);
  /// One of `buttonClicks` at random at the effects volume; nothing when there are none.
  void PlayButtonSound();
  /// `moneySpent` at the effects volume.
  void PlayCoinsSound();
  /// `toggleClick` at the effects volume.
  void PlayToggleSound();
  /// true: the music plays from its beginning; false: it fades out over one game second, then
  /// stops with its volume restored. Starting it does not cancel a fade already running.
  void SetMusic(bool on);
  /// Sets and stores (unflushed) the effects volume; the slow-motion loop takes it too.
  void SetAudioVolume(float value);
  /// Sets and stores (unflushed) the music volume and applies it to the music source.
  void SetMusicVolume(float value);
  /// The effects volume: stored "AudioVolume", 1 when absent.
  float AudioVolume() const { return audioVolume; }
  /// The music volume: stored "MusicVolume", 1 when absent.
  float MusicVolume() const { return musicVolume; }

  /// Reads the stored volumes, shows them on the sliders, takes the effects source and
  /// publishes this service's clips in the static fields.
  void OnCreate() override;

 private:
  static void InitializeAudio();
  void ReportEmptyClips() const;
  sr::Routine PlaySoundAfterDelay(sr::AudioClipRef audioClip, float volume, float delayInSeconds);
  sr::Routine MusicFadeOut();

  sr::Ref<sr::AudioSource> audioSource;  // the effects source on this object, taken at creation
  float audioVolume = 1.0f;              // effects volume, 0..1
  float musicVolume = 1.0f;              // music volume, 0..1
  sr::AudioClipRef lastRandom;           // PlayRandomClip's last pick, not drawn next time

  static inline sr::NamedService<AudioPlayer> audioPlayer{AUDIO_PLAYER_OBJECT_NAME};  // resolved
};

}  // namespace spellrun

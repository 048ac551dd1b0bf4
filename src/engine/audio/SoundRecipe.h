#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/DataError.h"

namespace sr {

/// The oscillator of one layer. Square and saw are band-limited (no aliasing) and no waveform
/// carries a DC offset, whatever the square's duty.
enum class Waveform { Sine, Square, Triangle, Saw, Noise };

/// One voice of a recipe: an oscillator shaped by an ADSR envelope, with an optional pitch
/// slide and arpeggio. Written in JSON under the same names, e.g.
///   {"wave": "square", "duration": 0.2, "startFrequency": 660, "endFrequency": 990,
///    "arpeggio": {"steps": [0, 4, 7, null], "stepTime": 0.05, "retrigger": true}}
struct SoundLayer {
  Waveform wave = Waveform::Sine;  ///< "sine", "square", "triangle", "saw" or "noise"
  float delay = 0.0f;              ///< s after the clip starts that this layer starts
  float duration = 0.2f;           ///< s, release included; > 0
  float attack = 0.005f;           ///< s from silence to full level
  float decay = 0.05f;             ///< s from full level down to `sustain`
  float sustain = 0.7f;            ///< level held after the decay, 0..1
  float release = 0.05f;           ///< s down to silence at the end of the note
  float startFrequency = 440.0f;   ///< Hz at the start (noise: how often its value changes)
  float endFrequency = 440.0f;     ///< Hz at the end; the slide is exponential (even in pitch)
  float volume = 1.0f;             ///< layer level in the mix, 0..1
  float duty = 0.5f;               ///< square only: fraction of each period spent high
  float lowpass = 0.0f;            ///< Hz cut-off of a gentle low-pass; 0 = off
  std::vector<std::optional<float>> arpeggio;  ///< semitones per step; nullopt = a rest
  float stepTime = 0.1f;                       ///< s per arpeggio step; the steps cycle
  bool retrigger = false;  ///< each step is a note of its own, shaped by the envelope
};

/// A sound as data: layers mixed together. Synthesis of a recipe is deterministic.
struct SoundRecipe {
  float volume = 1.0f;  ///< master level, 0..1; a mix that would clip is scaled to peak 1
  bool loop = false;    ///< loops seamlessly (music, drones): see SynthesizeSound
  uint32_t seed = 1;    ///< seed of the noise layers
  std::vector<SoundLayer> layers;  ///< at least one
};

constexpr float kMaxSoundSeconds = 60.0f;  ///< longest layer delay + duration accepted
constexpr size_t kMaxSoundLayers = 32;     ///< most layers one recipe may mix

/// Parses a recipe from JSON text. Every fault found goes to `errors` (labelled `file`, with
/// its JSON path); returns true when there was none. Never throws.
bool ParseSoundRecipe(const std::string& text, const std::string& file, SoundRecipe& out,
                      std::vector<DataError>& errors);

/// Renders a recipe into a clip at AudioClip::kSampleRate. Every note's envelope starts at 0
/// and a one-shot's ends at exactly 0, so clips start and end without clicks. In a looping
/// recipe a layer that spans the whole clip is made periodic: its pitch is tuned (by under half
/// a cycle over the loop) to complete whole cycles, its envelope holds after the decay instead
/// of releasing, and its low-pass runs as if the loop had already been playing, so the end
/// leads straight into the start. Fading a loop in and out is the player's job (AudioSource).
AudioClip SynthesizeSound(const SoundRecipe& recipe, std::string name);

}  // namespace sr

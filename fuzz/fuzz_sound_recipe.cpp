// Feeds bytes to the sound-recipe reader; a recipe it accepts is synthesised into a clip of
// finite samples.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/SoundRecipe.h"
#include "engine/data/DataError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sr::SoundRecipe recipe;
  std::vector<sr::DataError> errors;
  if (!sr::ParseSoundRecipe(text, "sounds/fuzz.json", recipe, errors)) return 0;
  const sr::AudioClip clip = sr::SynthesizeSound(recipe, "fuzz");
  for (const float sample : clip.samples) {
    if (!std::isfinite(sample)) std::abort();
  }
  return 0;
}

/*
 * Ties the data names of a level's theme to the members that hold them: five materials, three
 * colours and the list of confetti colours. A member added to the class needs an entry here before
 * data can set it.
 */
#include "game/LevelSettings.h"

#include "engine/data/TypeRegistry.h"
namespace spellrun {

void LevelSettings::Describe(sr::TypeBuilder<LevelSettings>& type) {
  type.Field("floor", &LevelSettings::floor)
      .Field("wall", &LevelSettings::wall)
      .Field("start", &LevelSettings::start)
      .Field("finish", &LevelSettings::finish)
      .Field("distantGround", &LevelSettings::distantGround)
      .Field("mainLightColor", &LevelSettings::mainLightColor)
      .Field("fogColor", &LevelSettings::fogColor)
      .Field("skyColor", &LevelSettings::skyColor)
      .Field("confettiColors", &LevelSettings::confettiColors);
}

}  // namespace spellrun

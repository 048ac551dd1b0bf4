#pragma once

// The kinds of pooled particle effect, by index into the effect pool's templates. Kept here so
// that any folder can ask for an effect by kind; GameObjectPool names them with its own
// *_PS_INDEX constants, defined from these.

namespace spellrun::effects {

inline constexpr int BOOM_PS_INDEX = 0;         ///< orange-red burst: a trap blown up
inline constexpr int WHAM_YELLOW_PS_INDEX = 1;  ///< yellow star burst (no requester)
inline constexpr int SLASH_PS_INDEX = 2;        ///< white streaks: an enemy cut
inline constexpr int PUSH_PS_INDEX = 3;         ///< small white puffs: a push or a bounce
inline constexpr int SMASH_PS_INDEX = 4;        ///< grey shards: an enemy crushed
inline constexpr int POW_PS_INDEX = 5;          ///< blue-white burst (no requester)
inline constexpr int POOF_PS_INDEX = 6;         ///< soft grey cloud: something vanishes
inline constexpr int POP_PS_INDEX = 7;          ///< small confetti: an enemy popped
inline constexpr int KIND_COUNT = 8;            ///< number of kinds

}  // namespace spellrun::effects

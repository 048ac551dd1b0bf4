#pragma once

// Every tag the game gives or compares, written once. Classes that own a tag name it with their
// own constant (PlayerController::PLAYER_TAG and the like), defined from this table, so a tag
// can be compared from any folder without including the class that carries it.

#include <string_view>

namespace spellrun::tags {

inline constexpr std::string_view Player = "Player";                  ///< the character
inline constexpr std::string_view Enemy = "Enemy";                    ///< walking enemies
inline constexpr std::string_view Trap = "Trap";                      ///< trap colliders
inline constexpr std::string_view Katana = "Katana";                  ///< the toilet's blades
inline constexpr std::string_view Money = "Money";                    ///< money pieces
inline constexpr std::string_view Door = "Door";                      ///< doors
inline constexpr std::string_view Banana = "Banana";                  ///< bananas
inline constexpr std::string_view Cow = "Cow";                        ///< cows
inline constexpr std::string_view Car = "Car";                        ///< toy cars
inline constexpr std::string_view Toilet = "Toilet";                  ///< toilets
inline constexpr std::string_view Atm = "Atm";                        ///< cash machines
inline constexpr std::string_view Endpoint = "Endpoint";              ///< the level's end point
inline constexpr std::string_view EnchantPointer = "EnchantPointer";  ///< the enchant pointer
inline constexpr std::string_view WallLeft = "WallLeft";              ///< the left side wall
inline constexpr std::string_view WallRight = "WallRight";            ///< the right side wall
inline constexpr std::string_view Floor = "Floor";                    ///< floor tiles
inline constexpr std::string_view StartTile = "StartTile";            ///< the start tile
inline constexpr std::string_view FinishTile = "FinishTile";          ///< the finish tile
inline constexpr std::string_view SessionCounter = "SessionCounter";  ///< the session counter
inline constexpr std::string_view Spline = "Spline";                  ///< authoring only
inline constexpr std::string_view Foundation = "Foundation";          ///< authoring only
inline constexpr std::string_view BaseTile = "BaseTile";              ///< authoring only

}  // namespace spellrun::tags

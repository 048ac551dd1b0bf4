#pragma once

#include <filesystem>
#include <iosfwd>

namespace sr {

/// The program: reads the command line, starts an app run on the chosen platform (a desktop
/// window unless --headless) and runs it. Returns the process exit code: 0 on success, 1 when
/// assets or levels are faulty, no window can open, the start scene cannot be loaded, a replay
/// cannot be read, or a recording or screenshot cannot be written, 2 for a bad command line, a
/// --level the start scene does not have, a replay of another scene than --scene, of a scene or
/// a level the game does not have or of another level than --level (each refused before
/// anything is stored or reported) or a --data-dir that is not a folder and cannot be made one.
/// A headless run ends with one summary line on `out`:
///   spellrun: frames=120 game_time=2.000 objects=10 hash=<16 hex digits> <outcome>
/// where the hash is StateHash::OfRun and the outcome "won level N" or "lost level N" (on the
/// results), "playing level N", "in menu", or "no level" (a scene without a GameController);
/// N counts from 0, as --level does.
int RunApp(int argc, const char* const* argv, const std::filesystem::path& executable,
           std::ostream& out, std::ostream& err);

/// Registers every component type that data files may name.
void RegisterTypes();

}  // namespace sr

#pragma once

#include <filesystem>
#include <iosfwd>

namespace sr {

/// The program: reads the command line, starts an app run on the chosen platform (a desktop
/// window unless --headless) and runs it. Returns the process exit code: 0 on success, 1 when
/// assets are faulty, no window can open, the start scene cannot be loaded, a replay is refused,
/// or a recording or screenshot cannot be written, 2 for a bad command line, a --level the start
/// scene does not have (refused before anything is stored or reported) or a --data-dir that is
/// not a folder and cannot be made one.
/// A headless run ends with one summary line on `out`:
///   spellrun: frames=120 game_time=2.000 objects=10 hash=<16 hex digits of StateHash::OfRun>
int RunApp(int argc, const char* const* argv, const std::filesystem::path& executable,
           std::ostream& out, std::ostream& err);

/// Registers every component type that data files may name.
void RegisterTypes();

}  // namespace sr

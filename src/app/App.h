#pragma once

#include <filesystem>
#include <iosfwd>

namespace sr {

/// The program: reads the command line, starts an app run on the chosen platform and runs it.
/// Returns the process exit code: 0 on success, 1 when assets are faulty or the start scene
/// cannot be loaded, 2 for a bad command line.
int RunApp(int argc, const char* const* argv, const std::filesystem::path& executable,
           std::ostream& out, std::ostream& err);

/// Registers every component type that data files may name.
void RegisterTypes();

}  // namespace sr

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/App.h"

namespace {

// The assets folder is found beside the executable, so resolve where it really is even when it
// was started through PATH or a symlink.
std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
  return argv0 != nullptr ? std::filesystem::path(argv0) : std::filesystem::path();
}

}  // namespace

int main(int argc, char** argv) {
  return sr::RunApp(argc - 1, argv + 1, ExecutablePath(argc > 0 ? argv[0] : nullptr), std::cout,
                    std::cerr);
}

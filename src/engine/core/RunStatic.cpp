/*
 * Collects reset callbacks and runs them in registration order.
 */
#include "engine/core/RunStatic.h"

#include <vector>

namespace sr {
namespace {

// Function-local, so static initializers in other files can register at any point.
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}

}  // namespace

void RunStatics::ResetAll() {
  for (auto& reset : Resets())
    reset();
}

void RunStatics::Register(std::function<void()> reset) {
  Resets().push_back(std::move(reset));
}

}  // namespace sr

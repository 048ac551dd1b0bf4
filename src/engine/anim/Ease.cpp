#include "engine/anim/Ease.h"

#include <tweeny/easing.h>

#include <algorithm>

namespace sr {

float EaseValue(Ease ease, float t) {
  const float x = std::clamp(t, 0.0f, 1.0f);
  // The curves are tweeny's; the engine only asks them for the fraction of the way.
  switch (ease) {
    case Ease::Linear:
      return tweeny::easing::linear.run(x, 0.0f, 1.0f);
    case Ease::QuadraticInOut:
      return tweeny::easing::quadraticInOut.run(x, 0.0f, 1.0f);
    case Ease::BackOut:
      return tweeny::easing::backOut.run(x, 0.0f, 1.0f);
    case Ease::BounceOut:
      return tweeny::easing::bounceOut.run(x, 0.0f, 1.0f);
  }
  return x;
}

}  // namespace sr

#pragma once

#include <memory>

#include "engine/anim/Tweens.h"
#include "support/EngineTest.h"

namespace sr::test {

/// An app run with a tween system: the run's own when it has one, else one made here and added
/// to the scene for the life of the test.
class TweenTest : public EngineTest {
 protected:
  TweenTest() {
    if (Tweens::Current() == nullptr) {
      own = std::make_unique<Tweens>();
      GetScene().AddSystem(*own);
      Tweens::SetCurrent(own.get());
    }
  }
  ~TweenTest() override {
    if (own) {
      GetScene().RemoveSystem(*own);
      if (Tweens::Current() == own.get()) Tweens::SetCurrent(nullptr);
    }
  }

  Tweens& System() { return *Tweens::Current(); }

 private:
  std::unique_ptr<Tweens> own;
};

}  // namespace sr::test

/*
 * Moves a banana through three looks by switching objects on and off: fruit, peel, dinosaur.
 * Enchant shows the peel and sets the flag that Touched tests for both trigger callbacks. The
 * first accepted touch starts Dino, which swaps peel for dinosaur, turns off the collider and then
 * animates the pitch over many frames.
 */
#include "enchanting/Banana.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "hazards/ImpulsePushableItem.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
void Banana::Describe(sr::TypeBuilder<Banana>& type) {
  type.Field("bananaUnpeeled", &Banana::bananaUnpeeled)
      .Field("bananaPeel", &Banana::bananaPeel)
      .Field("dino", &Banana::dino)
      .Field("IsEnchanted", &Banana::IsEnchanted)
      .Field("unpeeledToPeelPS", &Banana::unpeeledToPeelPS)
      .Field("dinoRotationTime", &Banana::dinoRotationTime);
}

// Rises fast and then slows: 0 gives 0, 0.5 gives 0.75 and 1 gives 1.
float Banana::EasedOutQuad(float x) {
  return 1.0f - (1.0f - x) * (1.0f - x);
}

void Banana::OnStart() {
  coll = GetComponent<sr::Collider>();
  pushableItem = GetComponent<ImpulsePushableItem>();
}

void Banana::Enchant() {
  if (sr::SceneObject* fruit = bananaUnpeeled.Get()) fruit->SetActive(false);
  if (sr::SceneObject* peel = bananaPeel.Get()) peel->SetActive(true);
  ActivateAndPlay(unpeeledToPeelPS.Get());
  IsEnchanted = true;
}

void Banana::OnTriggerEnter(sr::Collider& other) {
  Touched(other);
}

void Banana::OnTriggerStay(sr::Collider& other) {
  Touched(other);
}

void Banana::Touched(const sr::Collider& other) {
  const sr::SceneObject& object = other.GetObject();
  if (IsEnchanted && (object.CompareTag(tags::Player) || object.CompareTag(tags::Enemy)))
    StartRoutine(Dino());
}

sr::Routine Banana::Dino() {
  if (sr::SceneObject* peel = bananaPeel.Get()) peel->SetActive(false);
  if (sr::SceneObject* dinosaur = dino.Get()) dinosaur->SetActive(true);
  // Off at once: one touch lets out one dinosaur, and nothing touches the banana again.
  if (sr::Collider* collider = coll.Get()) collider->SetEnabled(false);
  // Progress per second of game time: a rotation time of 0.5 s gives 2, so t runs from 0 to 1 in
  // half a second.
  const float speed = 1.0f / dinoRotationTime;
  // The lunge: pitch from -120° up by 20°; the return: from -100° down by 20°. Neither snaps
  // to its end pose.
  for (const sr::Vec2 fromAndChange : {sr::Vec2(-120.0f, 20.0f), sr::Vec2(-100.0f, -20.0f)}) {
    float t = 0.0f;
    while (t < 1.0f) {
      // Halfway through (t = 0.5, eased 0.75) the lunge is at -120 + 15 = -105 degrees and the
      // return at -100 - 15 = -115.
      const float pitch = fromAndChange.x + EasedOutQuad(t) * fromAndChange.y;
      // The reference is resolved again on each pass, because the routine sleeps for a frame in
      // between and the dinosaur may be gone by then.
      if (sr::SceneObject* dinosaur = dino.Get())
        dinosaur->GetTransform().SetLocalRotation(sr::EulerDegrees(sr::Vec3(pitch, 90.0f, 0.0f)));
      t += sr::Time::deltaTime * speed;
      co_await sr::NextFrame{};
    }
  }
}

}  // namespace spellrun

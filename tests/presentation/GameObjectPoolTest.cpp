/*
 * Checks a pool that hands out particle effects by kind, from building its instances to growing,
 * placing and refusing. The fixture writes small effect templates, LoadPool loads a scene that
 * lists them and runs the starting frame, and requests then go through the static
 * GetParticleSystem. An instance counts as busy while its object is active, so a requester has to
 * activate what it gets; a finished effect normally switches its object off and so becomes free
 * again. When no instance is free the pool grows by a copy of the template. The last two tests run
 * the same steps on the shipped effects.
 */
#include "presentation/GameObjectPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::ParticleSystem;
using sr::Vec3;

// Taken from the pool's own table, so the loops over kinds follow its size.
constexpr int kKinds = static_cast<int>(GameObjectPool::PS_INDECES.size());

/// A run whose eight effect templates are short bursts at scale 0.5 (so the pool's own scale is
/// told apart), and a scene holding the pool.
class GameObjectPoolTest : public sr::test::EngineTest {
 protected:
  // The templates are written before a test loads its scene, so the pool finds them when it
  // starts.
  GameObjectPoolTest() {
    for (int i = 0; i < kKinds; ++i)
      WriteEffect("fx_kind" + std::to_string(i), true);
  }

  // Writing a name again replaces that template, which is how tests make a single kind differ; it
  // has to happen before the pool is loaded. Without particles the root has an empty component
  // list. With no lifetime variation, a burst ends after 0.1 s.
  void WriteEffect(const std::string& name, bool active, bool withParticles = true) {
    const std::string components = withParticles ? R"([{"type": "ParticleSystem", "fields":
            {"burstCount": 3, "lifetime": 0.1, "lifetimeVariation": 0}}])"
                                                 : "[]";
    WriteAsset("templates/" + name + ".json", R"({"root": {"id": 1, "name": ")" + name +
                                                  R"(", "active": )" + (active ? "true" : "false") +
                                                  R"(, "scale": [0.5, 0.5, 0.5], "components": )" +
                                                  components + "}}");
  }

  // A template's place in the list is its kind: a count of 7 lists fx_kind0 to fx_kind6 and leaves
  // kind 7 without one. The name is a parameter because the service is found by the object's name.
  static std::string PoolScene(int poolSize, const std::string& name = "GameObjectPool",
                               int templateCount = kKinds) {
    std::string templates;
    for (int i = 0; i < templateCount; ++i)
      templates += (i > 0 ? ", \"fx_kind" : "\"fx_kind") + std::to_string(i) + "\"";
    return R"({"objects": [{"id": 1, "name": ")" + name +
           R"(", "components": [{"type": "GameObjectPool", "fields": {"templates": [)" + templates +
           R"(], "poolSize": )" + std::to_string(poolSize) + "}}]}]}";
  }

  /// Loads a scene with the pool and runs the frame in which it starts.
  GameObjectPool& LoadPool(int poolSize) {
    // A fatal assertion can't be used in a function that returns a value, so a failed load is only
    // recorded here.
    EXPECT_TRUE(LoadSceneJson(PoolScene(poolSize)));
    Step();
    return *GetScene().Find("GameObjectPool")->GetComponent<GameObjectPool>();
  }

  /// The calling pattern of every requester: ask, activate, play.
  static ParticleSystem* RequestAndPlay(int kind, Vec3 at = Vec3(0.0f)) {
    ParticleSystem* effect = GameObjectPool::GetParticleSystem(kind, at);
    // A refused request gives null and passes through, so tests can check for it. Activating is
    // what takes the instance; without it the next request would return the same one.
    if (effect != nullptr) {
      effect->GetObject().SetActive(true);
      effect->Play();
    }
    return effect;
  }
};

// --- Building -------------------------------------------------------------------------------

TEST_F(GameObjectPoolTest, StartBuildsParkedScaledInactiveInstancesOfEveryKind) {
  GameObjectPool& pool = LoadPool(2);
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(pool.InstanceCount(kind), 2u);
    ParticleSystem* first = pool.GetPS(kind);
    ASSERT_NE(first, nullptr);
    const sr::SceneObject& object = first->GetObject();
    EXPECT_EQ(object.Name(), "fx_kind" + std::to_string(kind));
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_EQ(object.GetTransform().Parent(), nullptr);
    EXPECT_EQ(object.GetTransform().Position(), GameObjectPool::FarStoragePosition);
    // The pool's scale replaces the template's 0.5 on prebuilt instances.
    EXPECT_EQ(object.GetTransform().LocalScale(),
              Vec3(GameObjectPool::PS_SCALE[static_cast<size_t>(kind)]));
  }
  EXPECT_EQ(GameObjectPool::PS_SCALE[GameObjectPool::PUSH_PS_INDEX], 1.0f);
  EXPECT_EQ(GameObjectPool::PS_SCALE[GameObjectPool::BOOM_PS_INDEX], 3.0f);
}

TEST_F(GameObjectPoolTest, PoolSizeZeroGrowsEveryKindFromItsFirstRequestAtTemplateScale) {
  GameObjectPool& pool = LoadPool(0);
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(pool.InstanceCount(kind), 0u);
    ParticleSystem* grown = RequestAndPlay(kind);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(pool.InstanceCount(kind), 1u);
    // A copy made on demand keeps the template's 0.5; the pool's scale table is applied only to
    // instances built at start.
    EXPECT_EQ(grown->GetTransform().LocalScale(), Vec3(0.5f));
  }
}

// --- Reuse and growth -------------------------------------------------------------------------

TEST_F(GameObjectPoolTest, BusyInstancesAreSkippedAndAFinishedOneIsReused) {
  GameObjectPool& pool = LoadPool(2);
  const int kind = GameObjectPool::SMASH_PS_INDEX;
  ParticleSystem* first = RequestAndPlay(kind);
  ParticleSystem* second = RequestAndPlay(kind);
  // Both prebuilt instances are active by now, so this request has to grow the kind from 2 to 3.
  ParticleSystem* third = RequestAndPlay(kind);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(pool.InstanceCount(kind), 3u);
  EXPECT_EQ(first->GetTransform().LocalScale(), Vec3(3.0f));
  EXPECT_EQ(third->GetTransform().LocalScale(), Vec3(0.5f));  // grown: the template's scale

  // The bursts last 0.1 s; each effect then switches its own object off.
  Step(10);
  EXPECT_FALSE(first->GetObject().ActiveSelf());
  // Free instances are handed out in the order they were built, so the two prebuilt ones come back
  // first and the count stays at 3.
  EXPECT_EQ(RequestAndPlay(kind), first);
  EXPECT_EQ(RequestAndPlay(kind), second);
  EXPECT_EQ(pool.InstanceCount(kind), 3u);
}

TEST_F(GameObjectPoolTest, AnInstanceNobodyActivatedIsHandedOutAgain) {
  LoadPool(2);
  ParticleSystem* first = GameObjectPool::GetParticleSystem(GameObjectPool::POOF_PS_INDEX);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->GetObject().ActiveSelf());
  // A request alone doesn't reserve anything: the object is still inactive, so the same instance
  // is found again.
  EXPECT_EQ(GameObjectPool::GetParticleSystem(GameObjectPool::POOF_PS_INDEX), first);
}

TEST_F(GameObjectPoolTest, SetActiveActivatesAFreeInstanceButLeavesAGrownOneAsItsTemplate) {
  for (const bool templateActive : {true, false}) {
    SCOPED_TRACE(templateActive);
    StartRun();
    // Kind 7 is the one requested below; its template must be rewritten before LoadPool builds
    // from it.
    WriteEffect("fx_kind7", templateActive);
    GameObjectPool& pool = LoadPool(1);
    const int kind = GameObjectPool::POP_PS_INDEX;
    ParticleSystem* found = GameObjectPool::GetParticleSystem(kind, true);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->GetObject().ActiveSelf());
    // The only prebuilt instance was activated by the request above, so this one is grown, and the
    // flag has no effect on it.
    ParticleSystem* grown = GameObjectPool::GetParticleSystem(kind, true);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, found);
    EXPECT_EQ(grown->GetObject().ActiveSelf(), templateActive);
    EXPECT_EQ(pool.InstanceCount(kind), 2u);
  }
}

TEST_F(GameObjectPoolTest, AnEffectThatNeverEndsMakesItsKindGrowOnEveryRequest) {
  WriteAsset("templates/fx_kind0.json", R"({"root": {"id": 1, "name": "Endless", "components": [
      {"type": "ParticleSystem", "fields": {"lifetime": 0.1, "deactivateOnFinish": false}}]}})");
  GameObjectPool& pool = LoadPool(1);
  ParticleSystem* first = RequestAndPlay(GameObjectPool::BOOM_PS_INDEX);
  Step(30);
  // The effect has stopped playing, but with deactivateOnFinish off its object stays active. The
  // pool goes by the object's active state, so the instance remains busy and the next request
  // grows the kind.
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_NE(RequestAndPlay(GameObjectPool::BOOM_PS_INDEX), first);
  EXPECT_EQ(pool.InstanceCount(GameObjectPool::BOOM_PS_INDEX), 2u);
}

// --- Placement ----------------------------------------------------------------------------------

TEST_F(GameObjectPoolTest, PositionalRequestRaisesEachKindByItsHeightAndNeitherScalesNorPlays) {
  LoadPool(1);
  const Vec3 at(4.0f, 0.5f, 12.0f);
  // Kind 3, the push effect, is raised by 2 and the others by 3, so from y = 0.5 they end up at
  // 2.5 and 3.5.
  const float expectedHeight[kKinds] = {3, 3, 3, 2, 3, 3, 3, 3};
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kind);
    ParticleSystem* effect = GameObjectPool::GetParticleSystem(kind, at);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTransform().Position(), at + Vec3(0.0f, expectedHeight[kind], 0.0f));
    // These are the scales set when the pool was built; placing an instance must not change them.
    EXPECT_EQ(effect->GetTransform().LocalScale(),
              Vec3(kind == GameObjectPool::PUSH_PS_INDEX ? 1.0f : 3.0f));
    EXPECT_FALSE(effect->GetObject().ActiveSelf());
    EXPECT_FALSE(effect->IsPlaying());
  }
}

TEST_F(GameObjectPoolTest, AReusedInstanceStaysWhereItLastPlayedUntilPlacedAgain) {
  LoadPool(1);
  ParticleSystem* effect = RequestAndPlay(GameObjectPool::PUSH_PS_INDEX, Vec3(1.0f, 0.0f, 5.0f));
  Step(10);
  ASSERT_FALSE(effect->GetObject().ActiveSelf());
  EXPECT_EQ(GameObjectPool::GetParticleSystem(GameObjectPool::PUSH_PS_INDEX), effect);
  // Played at (1, 0, 5) and raised by 2. Neither finishing nor a request without a position sends
  // it back to the far storage position.
  EXPECT_EQ(effect->GetTransform().Position(), Vec3(1.0f, 2.0f, 5.0f));
}

// --- The service ------------------------------------------------------------------------------

TEST_F(GameObjectPoolTest, AfterASceneReloadTheFirstRequestUsesTheNewScenesPool) {
  LoadPool(1);
  ParticleSystem* old = RequestAndPlay(GameObjectPool::BOOM_PS_INDEX);
  ASSERT_NE(old, nullptr);
  // The reload destroys the first pool's effects. The Ref then compares equal to null, while the
  // raw pointer would dangle and could even match a new object at the same address.
  const sr::Ref<ParticleSystem> oldRef(old);

  GameObjectPool& fresh = LoadPool(1);
  ParticleSystem* effect = RequestAndPlay(GameObjectPool::BOOM_PS_INDEX);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(oldRef, nullptr);
  EXPECT_EQ(GameObjectPool::pool->Get(), &fresh);
  // One instance means the request was served from the new pool's prebuilt stock, without growth.
  EXPECT_EQ(fresh.InstanceCount(GameObjectPool::BOOM_PS_INDEX), 1u);
}

TEST_F(GameObjectPoolTest, WithoutTheServiceRequestsReturnNothingAndWarnOnce) {
  // The pool component exists here, but under another object name, so the service isn't found.
  ASSERT_TRUE(LoadSceneJson(PoolScene(1, "SomeOtherName")));
  Step();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(GameObjectPool::GetParticleSystem(GameObjectPool::PUSH_PS_INDEX, Vec3(0.0f)),
              nullptr);
  // Three requests fail but share a single warning, so a missing pool doesn't flood the log.
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("GameObjectPool"));
}

TEST_F(GameObjectPoolTest, BrokenRequestsAndTemplatesAreRefusedWithOneMessageEach) {
  WriteEffect("fx_kind2", true, false);                           // no particle system on its root
  ASSERT_TRUE(LoadSceneJson(PoolScene(2, "GameObjectPool", 7)));  // kind 7 has no template
  Step();
  // One error for each broken kind, although the pool size asks for two instances of each.
  EXPECT_EQ(Log().Count(sr::LogLevel::Error), 2u);
  EXPECT_TRUE(Log().Contains("'fx_kind2' of effect kind 2 has no ParticleSystem"));
  EXPECT_TRUE(Log().Contains("no template for effect kind 7"));
  GameObjectPool& pool = *GetScene().Find("GameObjectPool")->GetComponent<GameObjectPool>();
  EXPECT_EQ(pool.InstanceCount(GameObjectPool::SLASH_PS_INDEX), 0u);
  EXPECT_EQ(pool.InstanceCount(GameObjectPool::POP_PS_INDEX), 0u);
  // Counted after the start, so the check below shows that refused requests leave no half-made
  // objects in the scene.
  const size_t objectsAfterStart = GetScene().ObjectCount();
  // Clearing drops the two errors from the start, so the counts below cover the requests alone.
  Log().Clear();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GameObjectPool::GetParticleSystem(GameObjectPool::SLASH_PS_INDEX), nullptr);
    EXPECT_EQ(GameObjectPool::GetParticleSystem(GameObjectPool::POP_PS_INDEX), nullptr);
  }
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 0u);  // both were reported once, at start
  EXPECT_EQ(GetScene().ObjectCount(), objectsAfterStart);
  // One value on each side of the valid range 0 to 7. Unlike the broken templates, each of these
  // logs an error when requested.
  for (int bad : {-1, kKinds}) {
    EXPECT_EQ(GameObjectPool::GetParticleSystem(bad, Vec3(0.0f)), nullptr);
  }
  EXPECT_EQ(Log().Count(sr::LogLevel::Error), 2u);
  EXPECT_TRUE(Log().Contains("kind -1"));
  // The working kinds are unaffected.
  EXPECT_NE(GameObjectPool::GetParticleSystem(GameObjectPool::PUSH_PS_INDEX), nullptr);
}

TEST_F(GameObjectPoolTest, AnEmptyTemplateEntryIsReportedOnceHoweverOftenItsKindIsAskedFor) {
  // With a pool size of zero no instance is built at start, so each request would have to grow
  // from the empty entry.
  std::string scene = PoolScene(0);
  const std::string push = "\"fx_kind3\"";
  // The quotes are replaced along with the name, giving a JSON null. The entry keeps its place in
  // the list, so the later templates still belong to their own kinds.
  scene.replace(scene.find(push), push.size(), "null");
  ASSERT_TRUE(LoadSceneJson(scene));
  Step();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(RequestAndPlay(GameObjectPool::PUSH_PS_INDEX), nullptr);
  EXPECT_EQ(Log().Count(sr::LogLevel::Error), 1u);
  EXPECT_TRUE(Log().Contains("effect kind 3 is empty"));
  EXPECT_NE(RequestAndPlay(GameObjectPool::POOF_PS_INDEX), nullptr);
}

// --- The shipped effects ------------------------------------------------------------------------

TEST_F(GameObjectPoolTest, ShippedEffectsPlayAndSwitchThemselvesOffWithinTheirDuration) {
  UseShippedAssets();
  sr::SceneObject* object = sr::Instantiate(sr::TemplateRef{"GameObjectPool"}, Vec3(0.0f),
                                            sr::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(object, nullptr);
  // The pool fills itself in its first frame, so this must come before the instance counts are
  // read.
  Step();
  ASSERT_EQ(Log().Count(sr::LogLevel::Warning), 0u)
      << (Log().Lines().empty() ? "" : Log().Lines().front().text);
  const GameObjectPool& pool = *object->GetComponent<GameObjectPool>();
  std::vector<ParticleSystem*> effects;
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_GE(pool.InstanceCount(kind), 1u);
    // The second request of a kind in one frame must not get the first's instance back.
    for (int twice = 0; twice < 2; ++twice) {
      ParticleSystem* effect = RequestAndPlay(kind, Vec3(0.0f, 0.0f, 10.0f));
      ASSERT_NE(effect, nullptr);
      EXPECT_TRUE(effect->IsPlaying());
      // No frame has run since Play, so the first burst must come from Play itself.
      EXPECT_FALSE(effect->Particles().empty());
      effects.push_back(effect);
    }
  }
  // The first entry of the duration table is used for all kinds, so every effect has to finish
  // within that time.
  Simulate(GameObjectPool::PS_DURATION[0]);
  for (size_t i = 0; i < effects.size(); ++i) {
    // Two effects were stored per kind, so half the index gives the kind: entries 6 and 7 belong
    // to kind 3.
    SCOPED_TRACE(i / 2);
    EXPECT_FALSE(effects[i]->GetObject().ActiveSelf());
    // No layer of the effect is left flying when the effect has switched itself off.
    std::vector<ParticleSystem*> layers;
    effects[i]->GetObject().GetComponentsInChildren(layers, true);
    for (const ParticleSystem* layer : layers)
      EXPECT_TRUE(layer->Particles().empty());
  }
  // The first effect of each kind sits at twice its index. Now that it is off again, it must be
  // the one handed out.
  for (int kind = 0; kind < kKinds; ++kind)
    EXPECT_EQ(GameObjectPool::GetParticleSystem(kind), effects[static_cast<size_t>(kind) * 2]);
}

TEST_F(GameObjectPoolTest, ShippedEffectsShowTheirLayersWhereTheyArePlaced) {
  UseShippedAssets();
  sr::SceneObject* object = sr::Instantiate(sr::TemplateRef{"GameObjectPool"}, Vec3(0.0f),
                                            sr::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(object, nullptr);
  Step();
  const Vec3 at(2.0f, 0.0f, 20.0f);
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE(kind);
    // Drain the prebuilt instances so that the last request is a copy made on demand.
    ParticleSystem* effect = nullptr;
    // Four requests with no frame between them keep the earlier instances busy, so the fourth is
    // grown as long as at most three were prebuilt.
    for (int n = 0; n <= 3; ++n)
      effect = RequestAndPlay(kind, at);
    ASSERT_NE(effect, nullptr);
    std::vector<ParticleSystem*> layers;
    effect->GetObject().GetComponentsInChildren(layers, true);
    const Vec3 centre = effect->GetTransform().Position();
    // The world scale stretches the distance allowed below: an effect at scale 3 may have its
    // first particle up to 6 units from the centre.
    const float scale = effect->GetTransform().LossyScale().x;
    for (const ParticleSystem* layer : layers) {
      if (layer->burstCount == 0) continue;  // a layer that waits for a later burst
      // Fatal, because front() on an empty list is undefined.
      ASSERT_FALSE(layer->Particles().empty());
      EXPECT_LT(glm::length(layer->Particles().front().position - centre), 2.0f * scale);
    }
    // The check after this covers the layers skipped above as well, and the first bursts must
    // still be alive by then.
    Step(8);  // every later burst of the shipped effects has come
    for (const ParticleSystem* layer : layers)
      EXPECT_FALSE(layer->Particles().empty());
  }
}

}  // namespace
}  // namespace spellrun

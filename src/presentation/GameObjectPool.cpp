#include "presentation/GameObjectPool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/ParticleSystem.h"

namespace spellrun {
namespace {

// A missing service is reported once per app run, not on every push of the level.
sr::RunStatic<bool> missingServiceReported;

}  // namespace

void GameObjectPool::Describe(sr::TypeBuilder<GameObjectPool>& type) {
  type.Field("templates", &GameObjectPool::templates)
      .Field("poolSize", &GameObjectPool::poolSize, 0, kMaxPoolSize)
      .Field("spareInstances", &GameObjectPool::spareInstances);
}

sr::ParticleSystem* GameObjectPool::GetParticleSystem(int index, bool setActive) {
  GameObjectPool* service = pool.Find();
  if (service == nullptr) {
    if (!*missingServiceReported) {
      sr::Log::Warning("effects: no scene object '", GAMEOBJECT_POOL_OBJECT_NAME,
                       "' with a GameObjectPool; particle effects are skipped");
      *missingServiceReported = true;
    }
    return nullptr;
  }
  return service->GetPS(index, setActive);
}

sr::ParticleSystem* GameObjectPool::GetParticleSystem(int index, sr::Vec3 position,
                                                      bool setActive) {
  sr::ParticleSystem* instance = GetParticleSystem(index, setActive);
  if (instance == nullptr) return nullptr;
  const float height = PS_HEIGHT_ADJUSTMENT[static_cast<size_t>(index)];
  instance->GetTransform().SetPosition(position + sr::kUp * height);
  return instance;
}

sr::ParticleSystem* GameObjectPool::GetPS(int index, bool setActive) {
  if (!IsKnownKind(index)) {
    sr::Log::Error("effects: no effect kind ", index, "; kinds are 0 to ", PS_INDECES.size() - 1);
    return nullptr;
  }
  // A request that arrives in the frame the pool was loaded, before its start, still gets one.
  if (!built) BuildPool();
  auto& instances = listOfPSLists[static_cast<size_t>(index)];
  for (const sr::Ref<sr::ParticleSystem>& entry : instances) {
    sr::ParticleSystem* instance = entry.Get();
    // Only an inactive instance is free: the effect deactivates itself when its burst is over.
    if (instance == nullptr || instance->GetObject().ActiveSelf()) continue;
    if (setActive) instance->GetObject().SetActive(true);
    return instance;
  }
  // Every instance is busy. The new one keeps the template's scale and active state.
  sr::ParticleSystem* grown = TakeSpare(static_cast<size_t>(index));
  if (grown == nullptr) grown = CreateInstance(index);
  if (grown != nullptr) instances.emplace_back(grown);
  return grown;
}

size_t GameObjectPool::InstanceCount(int index) const {
  if (!IsKnownKind(index) || !built) return 0;
  return listOfPSLists[static_cast<size_t>(index)].size();
}

void GameObjectPool::OnEnterScene() {
  if (!spares.empty()) return;  // made once, for this scene's life
  spares.resize(PS_INDECES.size());
  if (reportedKinds.empty()) reportedKinds.assign(PS_INDECES.size(), false);
  for (size_t i = 0; i < PS_INDECES.size() && i < spareInstances.size(); ++i) {
    const int count = std::clamp(spareInstances[i], 0, kMaxPoolSize);
    spares[i].reserve(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
      sr::ParticleSystem* spare = CreateInstance(static_cast<int>(i));
      if (spare == nullptr) break;  // a broken template: reported once
      // Parked inactive whatever the template says, so that it plays nothing while it waits.
      spares[i].push_back(Spare{spare, spare->GetObject().ActiveSelf()});
      spare->GetObject().SetActive(false);
    }
  }
}

void GameObjectPool::OnStart() {
  if (!built) BuildPool();
}

void GameObjectPool::BuildPool() {
  built = true;
  listOfPSLists.clear();
  if (reportedKinds.empty()) reportedKinds.assign(PS_INDECES.size(), false);
  for (size_t i = 0; i < PS_INDECES.size(); ++i) {
    listOfPSLists.emplace_back();
    // Room for every spare as well, so that a growth in play takes no memory.
    const size_t spareCount = i < spares.size() ? spares[i].size() : 0;
    listOfPSLists[i].reserve(static_cast<size_t>(std::max(poolSize, 0)) + spareCount);
    for (int n = 0; n < poolSize; ++n) {
      sr::ParticleSystem* instance = CreateInstance(static_cast<int>(i));
      if (instance == nullptr) break;  // a broken template: reported once, and no use repeating
      instance->GetTransform().SetLocalScale(sr::Vec3(PS_SCALE[i]));
      instance->GetObject().SetActive(false);
      listOfPSLists[i].emplace_back(instance);
    }
  }
}

sr::ParticleSystem* GameObjectPool::TakeSpare(size_t kind) {
  if (kind >= spares.size()) return nullptr;
  while (!spares[kind].empty()) {
    const Spare taken = spares[kind].back();
    spares[kind].pop_back();
    sr::ParticleSystem* spare = taken.instance.Get();
    if (spare == nullptr) continue;
    // As a fresh copy would be: the template's active state.
    spare->GetObject().SetActive(taken.templateActive);
    return spare;
  }
  return nullptr;
}

sr::ParticleSystem* GameObjectPool::CreateInstance(int index) {
  const size_t kind = static_cast<size_t>(index);
  if (kind >= templates.size()) {
    if (FirstFault(kind))
      sr::Log::Error("effects: GameObjectPool has no template for effect kind ", index, " (",
                     templates.size(), " templates given, ", PS_INDECES.size(), " needed)");
    return nullptr;
  }
  // A kind whose template failed once is not tried again: one message per broken kind.
  if (reportedKinds[kind]) return nullptr;
  if (templates[kind].IsEmpty()) {
    FirstFault(kind);
    sr::Log::Error("effects: GameObjectPool's template for effect kind ", index, " is empty");
    return nullptr;
  }
  sr::SceneObject* object =
      sr::Instantiate(templates[kind], FarStoragePosition, sr::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (object == nullptr) {  // Instantiate has said why
    FirstFault(kind);
    return nullptr;
  }
  sr::ParticleSystem* instance = object->GetComponent<sr::ParticleSystem>();
  if (instance == nullptr) {
    if (FirstFault(kind))
      sr::Log::Error("effects: template '", templates[kind].name, "' of effect kind ", index,
                     " has no ParticleSystem on its root");
    sr::Scene::Current().DestroyImmediate(*object);
  }
  return instance;
}

bool GameObjectPool::FirstFault(size_t kind) {
  const bool first = !reportedKinds[kind];
  reportedKinds[kind] = true;
  return first;
}

bool GameObjectPool::IsKnownKind(int index) const {
  return index >= 0 && static_cast<size_t>(index) < PS_INDECES.size();
}

}  // namespace spellrun

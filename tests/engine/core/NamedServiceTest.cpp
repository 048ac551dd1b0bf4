/*
 * Checks a per-run cached lookup that finds a component by the name of its object. The tests share
 * one static NamedService, so each relies on starting with an empty cache. The arrow operator
 * reaches the cached pointer without searching, while Find() searches only when nothing living is
 * cached.
 */
#include "engine/core/NamedService.h"

#include <gtest/gtest.h>

#include "engine/core/RunStatic.h"
#include "engine/core/Scene.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class Service final : public Behaviour {};
class Other final : public Behaviour {};

class NamedServiceTest : public EngineTest {
 protected:
  static inline NamedService<Service> service{"Service"};
};

TEST_F(NamedServiceTest, IsFoundByNameOnFirstUseAndCached) {
  EXPECT_EQ(service->Get(), nullptr) << "every app run starts with an empty cache";
  Service& first = Add<Service>(Create("Service"));
  EXPECT_EQ(service.Find(), &first);
  EXPECT_EQ(service->Get(), &first);
  // While the cached one lives it is kept, even when another object now carries the name.
  GetScene().DestroyImmediate(first.GetObject());
  Service& second = Add<Service>(Create("Service"));
  EXPECT_EQ(service.Find(), &second) << "a destroyed service counts as missing";
  Add<Service>(Create("Service"));
  EXPECT_EQ(service.Find(), &second);
}

TEST_F(NamedServiceTest, FindAgainIgnoresTheCache) {
  Service& first = Add<Service>(Create("Service"));
  EXPECT_EQ(service.Find(), &first);
  first.GetObject().SetActive(false);
  Service& active = Add<Service>(Create("Service"));
  // Being inactive does not empty the cache, so first is still returned; only a fresh search
  // passes over it and reaches active.
  EXPECT_EQ(service.Find(), &first);
  EXPECT_EQ(service.FindAgain(), &active) << "only active objects are found";
}

TEST_F(NamedServiceTest, IsAbsentWithoutTheObjectOrItsComponent) {
  EXPECT_EQ(service.Find(), nullptr);
  Add<Other>(Create("Service"));
  // One object has the name without the component, the other the component without the name;
  // neither half is enough.
  Add<Service>(Create("Elsewhere"));
  EXPECT_EQ(service.Find(), nullptr);
  EXPECT_EQ(FindService<Other>("Service"), GetScene().Find("Service")->GetComponent<Other>());
}

TEST_F(NamedServiceTest, ANewAppRunForgetsTheCachedService) {
  Add<Service>(Create("Service"));
  ASSERT_NE(service.Find(), nullptr);
  RunStatics::ResetAll();
  EXPECT_EQ(service->Get(), nullptr);
}

}  // namespace
}  // namespace sr::test

/*
 * Checks which screens of a stack may be destroyed. A is opened, B replaces it and the popup P
 * lies on top, so A is loaded but out of use. Refusals show in the log and in what stays loaded; a
 * destroyed screen is followed through its unload hook and its second build.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "stack_fixture.h"
#include "ui/stack/SSApplication.h"

using namespace stack_test;
using Vellora::KeyRush::SSApplication;
using Strings = std::vector<std::string>;

class StackDestroyTest : public StackFixture {
 protected:
  void SetUp() override {
    StackFixture::SetUp();
    recording = &MakeStack<RecordingStack>({});
    AddScreen("A");
    AddScreen("B");
    AddScreen("P");
    stack().Screen("A");
    Settle();
    stack().Screen("B");
    Settle();
    stack().PopUp("P");
    Settle();
  }
  RecordingStack* recording = nullptr;
};

TEST_F(StackDestroyTest, OnlyScreensOutOfUseCanBeDestroyed) {
  struct Case {
    const char* name;
    const char* warning;
  };
  // One case for each reason to refuse: not loaded, an open popup, and a screen still in the
  // stack.
  const std::vector<Case> refused = {
      {"Nothing", "No exist scene to destroy: Nothing"},
      {"P", "This pop up is active now: P"},
      {"B", "Can't destroy this scene. It's in an active stack: B"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    stack().DestroyScenesFrom(c.name);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, c.warning));
  }
  EXPECT_TRUE(stack().IsLoaded("P"));
  EXPECT_TRUE(stack().IsLoaded("B"));
  const auto& hooks = recording->hooks;
  EXPECT_EQ(std::count_if(hooks.begin(), hooks.end(), [](const std::string& h) { return h.rfind("unload:", 0) == 0; }), 0);
}

TEST_F(StackDestroyTest, ACachedScreenIsDestroyedAndLoadsAnewWhenOpenedAgain) {
  platform::Node* old = stack().GetScene("A");
  ASSERT_NE(old, nullptr);
  // Drops what SetUp recorded, so that only the hooks of the destruction are compared.
  recording->hooks.clear();
  stack().DestroyScenesFrom("A");
  EXPECT_EQ(recording->hooks, (Strings{"unload:A"}));
  EXPECT_FALSE(stack().IsLoaded("A"));
  EXPECT_FALSE(SSApplication::IsRegistered("A"));
  // Closes P first. A was built once in SetUp, so opening it again makes two.
  stack().Close();
  stack().Screen("A", 2);
  Settle();
  EXPECT_EQ(builds["A"], 2);
  EXPECT_TRUE(stack().IsShown("A"));
  EXPECT_NE(IndexOf("A:OnSet(2)"), -1);
}

// The directory two nodes share, against a real redis-server of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "TestRedis.h"
#include "battle/RedisDirectory.h"
#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {
namespace {

std::string ErrPath() {
  return (std::filesystem::temp_directory_path() / ("keyrush-redis-" + std::to_string(getpid()) + ".err")).string();
}

TEST(RedisDirectory, WhatANodeMadeWhileRedisWasAwayIsToldAgainWhenItIsBack) {
  TestRedis redis(ErrPath());
  ASSERT_TRUE(Listening(redis.port()));
  RedisDirectory a(redis.address(), "ws://a/battle", "same key"), b(redis.address(), "ws://b/battle", "same key");
  ASSERT_EQ(a.Health(), "up");
  ASSERT_TRUE(a.ClaimCode("KEPT11"));

  redis.Kill();
  // Alone, node A makes a code and seats a player in matchmaking; neither reaches Redis.
  EXPECT_TRUE(a.ClaimCode("MADE22"));
  a.Queue("s7", 1200);
  EXPECT_EQ(a.Health(), "down");
  a.ReleaseCode("KEPT11");  // a room that closed meanwhile is not told again
  b.Heartbeat(UnixMs(), 0, 0);  // node B's tick finds Redis gone too
  EXPECT_EQ(b.Health(), "down");

  ASSERT_TRUE(redis.Start());  // empty: nothing of before is left
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the node's pause between tries
  a.Heartbeat(UnixMs(), 1, 1);
  EXPECT_EQ(a.Health(), "up");
  EXPECT_EQ(b.CodeElsewhere("MADE22"), "ws://a/battle");
  EXPECT_EQ(b.CodeElsewhere("KEPT11"), std::nullopt);
  EXPECT_EQ(b.WaiterElsewhere(1250, 100), "ws://a/battle") << "the waiting player and the node's presence";
  a.Unqueue("s7");
  EXPECT_EQ(b.WaiterElsewhere(1250, 100), std::nullopt);
}

}  // namespace
}  // namespace Vellora::KeyRush::Battle

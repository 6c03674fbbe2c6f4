/*
 * Turns world positions into touches, so that tests can aim at the coordinates where they placed
 * their nodes. SetUp creates the camera that the touch helpers project through. Each touch helper
 * queues one event and steps one frame, so its effect can be checked as soon as it returns.
 */
#pragma once
// A scene with one full-canvas camera and helpers that touch world points through it.
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "support/EngineFixture.h"

class UiFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first, since MakeCamera needs the engine's scene.
    EngineFixture::SetUp();
    camera_ = &MakeCamera("UICamera", {540, 960, -10}, 0);
  }

  platform::Camera& MakeCamera(const char* name, platform::Vec3 at, float depth) {
    platform::Node& n = engine().scene().CreateNode(name);
    n.SetPosition(at);
    auto& cam = n.AddComponent<platform::Camera>();
    cam.SetDepth(depth);
    return cam;
  }
  // A node with a hit box of `size` centred at `at` (world units).
  platform::Node& MakeBox(const char* name, platform::Vec3 at, platform::Vec2 size, platform::Node* parent = nullptr) {
    platform::Node& n = parent ? parent->AddChild(name) : engine().scene().CreateNode(name);
    // `at` is a world position even when a parent is given, because it is set after the node is
    // attached.
    n.SetPosition(at);
    n.AddComponent<platform::BoxCollider2D>().SetSize(size);
    return n;
  }

  platform::Vec2 ToScreen(platform::Vec2 world, const platform::Camera* cam = nullptr) {
    // Points are projected from the z = 0 plane; a null `cam` means the fixture's own camera.
    platform::Vec3 s = (cam ? cam : camera_)->WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
  }
  // Each call is one event followed by one frame.
  void Down(platform::Vec2 world, int finger = 0) { Push(world, finger, platform::TouchPhase::Began); }
  void Move(platform::Vec2 world, int finger = 0) { Push(world, finger, platform::TouchPhase::Moved); }
  void Up(platform::Vec2 world, int finger = 0) { Push(world, finger, platform::TouchPhase::Ended); }
  void Cancel(platform::Vec2 world, int finger = 0) { Push(world, finger, platform::TouchPhase::Canceled); }
  void Tap(platform::Vec2 world, int finger = 0) {
    Down(world, finger);
    Up(world, finger);
  }

  platform::Camera* camera_ = nullptr;

 private:
  void Push(platform::Vec2 world, int finger, platform::TouchPhase phase) {
    // The projection goes through camera_ whatever camera ends up taking the touch. To touch
    // something under another camera, pass the camera_ world point that falls on the same screen
    // spot.
    engine().input().PushTouch(finger, ToScreen(world), phase);
    StepFrames(1);
  }
};

// The premium icon of a song row: the banner picture whose id is the song's ID, else the plain disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/Sprite.h"
#include "song/catalog/SongDataModel.h"
#include "support/EngineFixture.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"

namespace {

using namespace Vellora::KeyRush;

class PremiumBannerTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // An assets folder that ships one banner picture, for the song with ID 7.
    std::filesystem::create_directories(assets_.path() / "resources" / "Banner");
    std::ofstream(assets_.path() / "resources" / "Banner" / "7.png") << "picture";
    platform::EngineOptions options = Options();
    options.assetsDir = assets_.path().string();
    engine_ = std::make_unique<platform::Engine>(options);
  }
  void TearDown() override {
    engine_.reset();
    EngineFixture::TearDown();
  }

  testing_support::TempDir assets_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(PremiumBannerTest, TheSongsOwnBannerPictureElseThePlainDisc) {
  platform::Node& row = engine_->scene().CreateNode("Row");
  auto& view = row.AddComponent<SongItemView>();
  platform::Node& icon = row.AddChild("premiumIcon");
  auto& disc = icon.AddComponent<platform::Sprite>(platform::Vec2{100, 100}, UiPalette::kGold, 50);
  view.premiumIcon = &icon;

  SongDataModel withBanner;
  withBanner.ID = 7;
  view.ShowPremiumPicture(withBanner);
  EXPECT_EQ(disc.texture(), "resources/Banner/7.png");

  SongDataModel without;
  without.ID = 10;
  view.ShowPremiumPicture(without);
  EXPECT_EQ(disc.texture(), "");
  EXPECT_EQ(disc.color(), UiPalette::kGold);
}

}  // namespace

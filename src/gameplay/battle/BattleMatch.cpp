#include "gameplay/battle/BattleMatch.h"
#include "gameplay/battle/BattleRewards.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "ui/screens/LocalizedLabel.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSSong.h"
#include "gameplay/result/Result.h"
#include "platform/render/Label.h"
#include "ui/screens/MainMenuController.h"
#include "ui/screens/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/device/Device.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

namespace pb = Battle::pb;
using Battle::GameStatus;
using Battle::JoinStatus;
using Battle::RoomStatus;
using Battle::RequestType;
using Battle::ResultCode;

namespace {

pb::GeneralRequest Request(RequestType type) {
  pb::GeneralRequest r;
  r.set_type(static_cast<int32_t>(type));
  return r;
}

SongPtr FindCatalogueSong(const std::string& id) {
  if (!GameManager::Instance().StoreData()) return nullptr;
  const auto& all = GameManager::Instance().StoreData()->listAllSongs;
  if (SongPtr s = Utils::SongManager::FindSong(id, all)) return s;
  for (const SongPtr& s : all)
    if (s && std::to_string(s->ID) == id) return s;
  return nullptr;
}

template <class T>
void FillPlayer(T& r) {
  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  r.set_wins(profile.Wins());
  r.set_loses(profile.Loses());
  r.set_battlerating(profile.BattleRating());
  r.set_numberdiamond(profile.CurrentDiamond());
  r.set_level(profile.Level());
}

// A rejoined run starts this far ahead of where the song stood when the room answered: time to load
// the song and count its lead-in in.
constexpr double kLateJoinMarginMs = 4000;
// How often a player who lost the seat asks after the room's end.
constexpr int kVerdictPollMs = 1000;
// A game whose connection dropped mid-battle tries to get back to its seat this long (within the
// time the server keeps it), once a second; meanwhile the run goes on solo.
constexpr int kReconnectForMs = 12000, kReconnectGapMs = 1000;
// The verdict over the result: one line in every language, shrinking as far as the smaller size.
constexpr float kVerdictSize = 46, kVerdictMinSize = 30, kVerdictWidth = 1000;
// The rival's line on the play screen: from the field's left edge to short of the score. The name and
// score keep to one line, shrinking as far as the one-line size; a longer notice ("connection lost")
// takes two lines, shrinking as far as the smallest size.
constexpr float kRivalLeft = -510, kRivalWidth = 360, kRivalSize = 40, kRivalOneLineSize = 30, kRivalMinSize = 28;
// The room screen keeps this many chat lines.
constexpr size_t kChatLines = 40;

// Tiles of the song that reach the line at `fromMs` or later (a run joined there plays just these);
// empty when the song's notes cannot be read.
std::optional<size_t> TilesFrom(const SongDataModel& song, double fromMs) {
  const std::optional<Uni::OnSSong> notes = Uni::OnSSong::FromResource(Uni::OnSSong::ResourcePath(song.storeID));
  if (!notes) return std::nullopt;
  return static_cast<size_t>(std::count_if(notes->notes.begin(), notes->notes.end(),
                                           [&](const Uni::OnSSong::Note& n) { return n.timeMs >= fromMs; }));
}

const char* ChatKindName(BattleRoomView::ChatLine::Kind kind) {
  using Kind = BattleRoomView::ChatLine::Kind;
  switch (kind) {
    case Kind::Said: return "said";
    case Kind::Emotion: return "emotion";
    case Kind::Joined: return "joined";
    case Kind::Left: return "left";
    case Kind::Ready: return "ready";
    case Kind::Dropped: return "dropped";
    case Kind::Rejoined: return "rejoined";
  }
  return "";
}

}  // namespace

BattleMatch::BattleMatch(BattleOptions options) : options_(std::move(options)) {}
BattleMatch::~BattleMatch() = default;

std::optional<int64_t> BattleMatch::nextDeadlineUnixMs() const {
  if (stage_ == Stage::Countdown) return static_cast<int64_t>(std::floor(leadInStartUnixMs_));
  return std::nullopt;
}

void BattleMatch::Update() {
  FrameWallMs();  // every frame, so the smallest difference is known before the start
  if (reconnecting_ && !attemptOpen_ && Battle::UnixMs() >= nextReconnectUnixMs_) Reconnect();
  if (done() && !seatCleared_) {
    seatCleared_ = true;
    BattleSeat::Clear();
    view_.open = false;
    ++view_.revision;
  }
  switch (stage_) {
    case Stage::Home: {
      using ProjectConstants::Scenes;
      if (!SSSceneManager::HasInstance() || SSSceneManager::Instance().IsBusy()) return;
      if (SceneManager::Instance().CurrentScene() != Scenes::Music_) return;
      Connect();
      return;
    }
    case Stage::Ended:
      if (!Uni::OnManager::instance() && nextPollUnixMs_ && Battle::UnixMs() >= nextPollUnixMs_) AwaitVerdict();
      return;
    case Stage::Loading:
      if (Uni::OnManager* run = Uni::OnManager::instance(); run && run->state().loadedData && !loadedSent_ && rejoined_ &&
                                                            startServerMs_ && !lost_) {
        // The room plays already: this run's time zero is the song's moment it was cut at.
        loadedSent_ = true;
        const double offset = client_->ServerOffsetMs().value_or(0);
        leadInStartUnixMs_ = static_cast<double>(startServerMs_) + joinFromMs_ - offset - run->state().waitDuration * 1000.0;
        stage_ = Stage::Countdown;
        return;
      }
      if (Uni::OnManager* run = Uni::OnManager::instance(); run && run->state().loadedData && !loadedSent_) {
        loadedSent_ = true;
        if (!lost_) client_->Send(Request(RequestType::ChangeRoomToGameplay));
        if (lost_) stage_ = Stage::Playing;  // nobody will say when: the solo run starts now
      }
      if (lost_ && loadedSent_)
        if (Uni::OnManager* run = Uni::OnManager::instance()) {
          run->StartRunAt(0);
          stage_ = Stage::Playing;
        }
      return;
    default:
      return;
  }
}

void BattleMatch::LateUpdate() {
  if (stage_ == Stage::Countdown || stage_ == Stage::Playing || stage_ == Stage::Ended) UpdateRun();
  if (stage_ == Stage::Countdown || stage_ == Stage::Playing) ShowOnRun(platform::Engine::Current().time().unscaledDeltaTime());
  if (stage_ == Stage::Done || stage_ == Stage::Ended) ShowVerdict();
}

void BattleMatch::ShowOnRun(float dt) {
  Uni::OnManager* run = Uni::OnManager::instance();
  if (!run || !run->uiRoot) return;
  if (!runOverlay_ || !run->uiRoot->Find("BattleRival")) {
    runOverlay_ = &run->uiRoot->AddChild("BattleRival");
    // Top left, left of the score, dark on the light play field.
    runOverlay_->SetLocalPosition({kRivalLeft, 1920.f / 2 - 140, 5});
    platform::Label& label = UiKit::Text(*runOverlay_, "lbRival", {0, 0, 0}, "", kRivalSize, platform::Color::Rgb(0x3b2f8a),
                                         true, platform::TextAlign::Left);
    label.SetMaxWidth(kRivalWidth);
    label.SetSortingOrder(30);
    // Drawn by the play screen's interface camera.
    runOverlay_->SetLayer(run->uiRoot->layer());
    label.node().SetLayer(run->uiRoot->layer());
  }
  const BattleOpponent* rival = opponents_.empty() ? nullptr : &opponents_.front();
  shownScore_ = SmoothedScore(shownScore_, rival ? static_cast<float>(rival->score) : 0, dt);
  const Utils::Localization& texts = Utils::Localization::Instance();
  std::string text;
  if (lost_) text = texts.Get("battle_lost_solo");
  else if (stage_ == Stage::Countdown) text = rival ? FormatText(texts.Get("battle_vs"), rival->userName) : std::string();
  else if (rival) text = rival->userName + "  " + std::to_string(std::lround(shownScore_)) +
                         (rival->gameStatus == static_cast<int32_t>(GameStatus::Died) ? "  " + texts.Get("battle_out") : "");
  if (auto* label = runOverlay_->Find("lbRival")->GetComponent<platform::Label>(); label && label->text() != text) {
    label->SetText(text);
    const float oneLine = UiKit::FitFontSize(text, kRivalWidth, kRivalSize, true);
    label->SetFontSize(oneLine >= kRivalOneLineSize
                           ? oneLine
                           : std::max(UiKit::FitFontSize(text, 2 * kRivalWidth, kRivalSize, true), kRivalMinSize));
  }
}

void BattleMatch::ShowVerdict() {
  if (verdictOver_) return;
  Result* result = platform::Engine::Current().scene().FindComponent<Result>();
  platform::Node* root = result && result->lbTitle ? result->lbTitle->node().parent() : nullptr;
  // Once the player has left this battle's result, later results are solo runs: the screen gets
  // its own title back.
  if (verdictOverlay_ && (!result || !result->node().activeInHierarchy())) {
    verdictOver_ = true;
    if (root && root->Find("BattleVerdict") == verdictOverlay_) verdictOverlay_->Destroy();
    if (result && result->lbTitle) result->lbTitle->node().SetActive(true);
    return;
  }
  if (!root) return;
  // The verdict stands in the title's place, over the song's name.
  platform::Node& title = result->lbTitle->node();
  if (!verdictOverlay_ || !root->Find("BattleVerdict")) {
    verdictOverlay_ = &root->AddChild("BattleVerdict");
    verdictOverlay_->SetLocalPosition(title.localPosition());
    UiKit::Text(*verdictOverlay_, "lbVerdict", {0, 0, 0}, "", kVerdictSize, UiPalette::kGold, true)
        .SetMaxWidth(kVerdictWidth);
  }
  title.SetActive(false);
  const Utils::Localization& texts = Utils::Localization::Instance();
  std::string text = texts.Get("battle_waiting_result");
  if (lost_) text = texts.Get("battle_played_solo");
  else if (verdict_) text = VerdictLine();
  if (auto* label = verdictOverlay_->Find("lbVerdict")->GetComponent<platform::Label>(); label && label->text() != text) {
    label->SetText(text);
    label->SetFontSize(std::max(UiKit::FitFontSize(text, kVerdictWidth, kVerdictSize, true), kVerdictMinSize));
  }
}

std::string BattleMatch::VerdictLine() const {
  const Utils::Localization& texts = Utils::Localization::Instance();
  const std::string rival = opponents_.empty() ? "-" : std::to_string(opponents_.front().score);
  const std::string head = texts.Get(won_ ? (*won_ ? "battle_won" : "battle_lost") : "battle_draw");
  const int delta = ratingAfter_ - (ratingBefore_ > 0 ? ratingBefore_ : 1000);
  return FormatText(texts.Get("battle_verdict"),
                    {head, rival, std::to_string(ratingAfter_), (delta >= 0 ? "+" : "") + std::to_string(delta)});
}

std::string BattleMatch::StatusLine() const {
  const Utils::Localization& texts = Utils::Localization::Instance();
  const std::string rival = opponents_.empty() ? std::string() : opponents_.front().userName;
  switch (stage_) {
    case Stage::Home:
    case Stage::Connecting: return texts.Get("battle_connecting");
    case Stage::InRoom:
      return rival.empty() ? texts.Get(code_.empty() ? "battle_looking" : "battle_waiting_friend")
                           : FormatText(texts.Get("battle_in_room"), rival);
    case Stage::Ended:
      // Back too late to play (the seat gone, or no tiles left): the room's end is all there is to wait for.
      if (!playedRun_) return texts.Get("battle_waiting_result");
      [[fallthrough]];
    case Stage::Loading:
    case Stage::Countdown:
    case Stage::Playing: return lost_ ? texts.Get("battle_lost_solo") : FormatText(texts.Get("battle_under_way"), rival);
    // A verdict with no run of this game's own (its result screen showed none): the card tells it.
    case Stage::Done: return verdict_ && !playedRun_ ? VerdictLine() : std::string();
    case Stage::Failed: return texts.Get(failKey_);
  }
  return {};
}

void BattleMatch::Connect() {
  userId_ = platform::Engine::Current().device().InstallId();
  userName_ = "Player " + userId_.substr(0, 4);
  if (auto seat = BattleSeat::Load(options_.url); seat && seat->userId == userId_) {
    seat_ = *seat;
    rejoining_ = true;
    platform::Log::Info("Battle: claiming back the seat in " + seat_.roomId);
  } else if (options_.mode == BattleOptions::Mode::Rejoin) {
    stage_ = Stage::Done;
    return;
  }
  auto address = Battle::ParseServerUrl(options_.url);
  if (!address) return Fail("not a battle server address: " + options_.url + " (ws://HOST:PORT or wss://HOST:PORT)");
  if (options_.mode != BattleOptions::Mode::Join) {
    SongPtr song = FindCatalogueSong(options_.song);
    if (!options_.song.empty() && !song) return Fail("No song " + options_.song + " in the catalogue");
    songId_ = song ? song->ID : 0;
  }
  seat_.server = options_.url;
  seat_.userId = userId_;
  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  ratingBefore_ = profile.BattleRating();
  winsBefore_ = profile.Wins();
  losesBefore_ = profile.Loses();
  stage_ = Stage::Connecting;
  platform::Log::Info("Battle: connecting to " + options_.url);
  OpenClient(*address, rejoining_ ? seat_.token : std::string());
  view_ = {};
  view_.open = view_.connecting = true;
  ++view_.revision;
  // The room shows on the Battle tab, wherever the battle was started from.
  if (GroupHomeSceneManager::HasInstance() &&
      GroupHomeSceneManager::Instance().currentPanel != GroupHomeSceneType::BattleHome) {
    GroupHomeSceneManager& home = GroupHomeSceneManager::Instance();
    home.onPanelChange.Invoke(GroupHomeSceneType::BattleHome);  // the panel shown slides away
    home.OpenPanel(GroupHomeSceneType::BattleHome);
    // The menu bar's buttons show the tab too (they follow taps and screens, not panels opened so).
    if (auto* menu = dynamic_cast<MainMenuController*>(SceneManager::Instance().MainMenu()))
      menu->MarkPanel(GroupHomeSceneType::BattleHome);
  }
}

void BattleMatch::OpenClient(const Battle::ServerAddress& address, const std::string& token) {
  platform::Engine& engine = platform::Engine::Current();
  client_ = std::make_unique<Battle::BattleClient>(
      [queue = &engine.mainThread()](std::function<void()> work) { queue->Post(std::move(work)); });
  client_->onOpen = [this] { Login(); };
  client_->onEmit = [this](const pb::GeneralEmitFromServer& e) { OnEmit(e); };
  client_->onClosed = [this](const std::string& why) { OnClosed(why); };
  client_->Connect(address, token, songId_, options_.caFile);
}

void BattleMatch::Login() {
  pb::GeneralRequest r = Request(RequestType::Login);
  r.mutable_rq_login()->set_user_id(userId_);
  r.mutable_rq_login()->set_user_name(userName_);
  r.mutable_rq_login()->set_version_client(options_.versionClient);
  client_->Send(r, [this](const pb::GeneralResponse& rs) {
    if (rs.result_code() != 0 && reconnecting_)
      return StopReconnecting("the server refused the login (" + std::to_string(rs.result_code()) + ")");
    if (rs.result_code() != 0) return Fail("the server refused the login (" + std::to_string(rs.result_code()) + ")");
    loggedIn_ = true;
    seat_.token = rs.extra();
    if (reconnecting_) return Resync();
    if (rejoining_) return Rejoin();
    EnterRoom();
  });
}

void BattleMatch::EnterRoom() {
  auto onRoom = [this](const pb::GeneralResponse& rs) {
    // The room (or who we are to meet) is on another node of the service: go there, once.
    if (rs.result_code() == static_cast<int32_t>(ResultCode::ElsewhereNode) && !redirected_ &&
        Battle::ParseServerUrl(rs.extra())) {
      redirected_ = true;
      platform::Log::Info("Battle: the room is on " + rs.extra() + ": reconnecting there");
      options_.url = rs.extra();
      // Not from inside the old connection's own callback.
      platform::Engine::Current().mainThread().Post([this] {
        client_.reset();
        Connect();
      });
      return;
    }
    if (rs.result_code() != 0) {
      const auto code = static_cast<ResultCode>(rs.result_code());
      return Fail("the server refused the room (" + std::to_string(rs.result_code()) + ")",
                  code == ResultCode::NoSuchRoom ? "battle_no_room"
                  : code == ResultCode::RoomFull ? "battle_room_full"
                                                 : "battle_failed");
    }
    const pb::DataRoomInfor* room = nullptr;
    if (rs.has_rs_create_room_invite()) {
      room = &rs.rs_create_room_invite().room();
      code_ = rs.rs_create_room_invite().invited_code();
      if (options_.onInvite) options_.onInvite(code_);
    } else if (rs.has_rs_join_room_invite()) {
      room = &rs.rs_join_room_invite().room();
    } else if (rs.has_rs_player_join_room()) {
      room = &rs.rs_player_join_room().room();
    }
    if (!room) return Fail("the server answered without a room");
    stage_ = Stage::InRoom;
    OnRoom(*room);
  };
  pb::GeneralRequest r;
  switch (options_.mode) {
    case BattleOptions::Mode::Create:
      r = Request(RequestType::CreateRoomInvite);
      FillPlayer(*r.mutable_rq_create_room_invite());
      break;
    case BattleOptions::Mode::Join:
      r = Request(RequestType::JoinRoomInvite);
      FillPlayer(*r.mutable_rq_join_room_invite());
      r.mutable_rq_join_room_invite()->set_invited_code(options_.code);
      code_ = options_.code;
      break;
    case BattleOptions::Mode::Match:
      r = Request(RequestType::PlayerJoinRoom);
      FillPlayer(*r.mutable_rq_player_join_room());
      break;
    case BattleOptions::Mode::Rejoin:
      return;  // only ever claims a stored seat back
  }
  client_->Send(r, onRoom);
}

void BattleMatch::OnRoom(const pb::DataRoomInfor& room) {
  if (roomId_ != room.room_id() || seat_.code != code_) {
    seat_.roomId = room.room_id();
    seat_.code = code_;
    if (!seat_.Save()) platform::Log::Warning("Battle: could not keep the seat for a rejoin");
  }
  roomId_ = room.room_id();
  if (room.song_id()) songId_ = room.song_id();
  view_.connecting = false;
  view_.code = code_;
  SongPtr song = FindCatalogueSong(std::to_string(songId_));
  view_.song = song ? song->name : std::string();
  view_.players.clear();
  bool meReady = false;
  for (const pb::DataPlayerInfor& p : room.list_player_view()) {
    const bool me = p.user_id() == userId_;
    meReady = meReady || (me && p.is_ready());
    const bool away = p.game_status() == static_cast<int32_t>(GameStatus::Left);
    view_.players.push_back({p.user_name(), p.is_ready(), p.auto_bot(), me, away});
    if (auto it = std::find_if(names_.begin(), names_.end(), [&](const auto& n) { return n.first == p.sid(); });
        it == names_.end())
      names_.emplace_back(p.sid(), p.user_name());
  }
  std::vector<BattleOpponent> others;
  for (const pb::DataPlayerInfor& p : room.list_player_view()) {
    if (p.user_id() == userId_) continue;
    BattleOpponent o;
    o.userId = p.user_id();
    o.userName = p.user_name();
    o.bot = p.auto_bot();
    o.score = p.score();
    o.gameStatus = p.game_status();
    others.push_back(o);
  }
  opponents_ = std::move(others);
  readySent_ = readySent_ || meReady;
  view_.canReady = stage_ == Stage::InRoom && !readySent_ && !opponents_.empty();
  ++view_.revision;
  // Autoplay is ready at once; a player who asked for a battle, once the opponent is there (or, on
  // the room screen, when they say so).
  if ((options_.autoplay || (!opponents_.empty() && !options_.readyByHand)) && !readySent_ && stage_ == Stage::InRoom)
    MarkReady();
}

void BattleMatch::MarkReady() {
  if (readySent_ || stage_ != Stage::InRoom || !client_) return;
  readySent_ = true;
  view_.canReady = false;
  ++view_.revision;
  pb::GeneralRequest r = Request(RequestType::PlayerReadySyncToPlay);
  r.mutable_rq_pla_rd_sync_to_play();
  client_->Send(r);
}

void BattleMatch::Say(const std::string& text) {
  if (text.empty() || stage_ != Stage::InRoom || !client_) return;
  pb::GeneralRequest r = Request(RequestType::ChatInRoom);
  r.mutable_rq_chat_in_room()->set_content(text);
  client_->Send(r);
}

void BattleMatch::Emote(const std::string& emotion) { Say(std::string(Battle::kEmotionPrefix) + emotion); }

void BattleMatch::Leave() {
  if (done() || !client_) return;
  platform::Log::Info("Battle: the player left the room");
  if (loggedIn_ && !roomId_.empty()) client_->Send(Request(RequestType::PlayerLeaveRoom));
  client_->Close();
  stage_ = Stage::Done;
}

void BattleMatch::AddChat(BattleRoomView::ChatLine line) {
  view_.chat.push_back(std::move(line));
  if (view_.chat.size() > kChatLines) view_.chat.erase(view_.chat.begin());
  ++view_.revision;
}

void BattleMatch::OnJoinStatus(const pb::ANNOUCERoomJoinStatus& status) {
  using Kind = BattleRoomView::ChatLine::Kind;
  std::string who = status.extra();
  for (const pb::DataPlayerInfor& p : status.room().list_player_view())
    if (p.user_id() == status.extra()) who = p.user_name();
  // Our own comings and goings need no line; what the others do does.
  const bool me = status.extra() == userId_;
  const auto type = static_cast<JoinStatus>(status.type());
  std::optional<Kind> kind;
  switch (type) {
    case JoinStatus::Joined: kind = Kind::Joined; break;
    case JoinStatus::Left: kind = Kind::Left; break;
    case JoinStatus::Ready: kind = Kind::Ready; break;
    case JoinStatus::Dropped: kind = Kind::Dropped; break;
    case JoinStatus::Rejoined: kind = Kind::Rejoined; break;
    case JoinStatus::SongSet: break;
  }
  if (kind && !me && !who.empty()) AddChat({*kind, who, {}});
  OnRoom(status.room());
}

void BattleMatch::OnChat(const pb::ANNOUCERoomChat& chat) {
  using Kind = BattleRoomView::ChatLine::Kind;
  std::string who = chat.user_chat_sid();
  for (const auto& [sid, name] : names_)
    if (sid == chat.user_chat_sid()) who = name;
  const std::string_view prefix = Battle::kEmotionPrefix;
  if (std::string_view(chat.content()).starts_with(prefix))
    AddChat({Kind::Emotion, who, chat.content().substr(prefix.size())});
  else
    AddChat({Kind::Said, who, chat.content()});
}

void BattleMatch::Rejoin() {
  pb::GeneralRequest r = Request(RequestType::GetRoomInfo);
  r.mutable_rq_get_room_info()->set_room_id(seat_.roomId);
  client_->Send(r, [this](const pb::GeneralResponse& rs) {
    if (rs.result_code() != 0 || !rs.has_rs_get_room_info()) {
      platform::Log::Info("Battle: the room of the last battle is gone");
      rejoining_ = false;
      BattleSeat::Clear();
      seat_.roomId.clear();
      if (options_.mode == BattleOptions::Mode::Rejoin) {
        client_->Close();
        stage_ = Stage::Done;
        return;
      }
      return EnterRoom();
    }
    OnRejoinRoom(rs.rs_get_room_info().room());
  });
}

void BattleMatch::OnRejoinRoom(const pb::DataRoomInfor& room) {
  rejoined_ = true;
  code_ = seat_.code;
  const pb::DataPlayerInfor* me = nullptr;
  for (const pb::DataPlayerInfor& p : room.list_player_view())
    if (p.user_id() == userId_) me = &p;
  const auto status = static_cast<RoomStatus>(room.status());
  const auto mine = me ? static_cast<GameStatus>(me->game_status()) : GameStatus::Left;
  stage_ = Stage::InRoom;
  OnRoom(room);
  if (status == RoomStatus::Waiting && me) {
    platform::Log::Info("Battle: back in room " + room.room_id());
    return;
  }
  if (status == RoomStatus::Playing && mine == GameStatus::Playing) {
    // Back in time: the song goes on from a little ahead of where the room is now, with the counts
    // the server kept of this player.
    startServerMs_ = room.last_update();
    const double serverNow = Battle::UnixMsPrecise() + client_->ServerOffsetMs().value_or(0);
    joinFromMs_ = std::max(0.0, serverNow - static_cast<double>(startServerMs_) + kLateJoinMarginMs);
    baseScore_ = me->score();
    basePerfect_ = me->perfect();
    baseGood_ = me->good();
    baseBad_ = me->bad();
    // Back too near the end for a tile to be left by the time the run could start: there is nothing
    // to play, so the player is done with the counts kept, and the room need not wait for them.
    if (SongPtr song = FindCatalogueSong(std::to_string(songId_)); song && TilesFrom(*song, joinFromMs_) == 0u) {
      platform::Log::Info("Battle: back in room " + room.room_id() + " with no tiles left to play; waiting for the verdict");
      score_ = baseScore_;
      perfect_ = basePerfect_;
      good_ = baseGood_;
      bad_ = baseBad_;
      stage_ = Stage::Ended;
      SendLive(static_cast<int32_t>(GameStatus::Finished));
      nextPollUnixMs_ = Battle::UnixMs() + kVerdictPollMs;
      return;
    }
    platform::Log::Info("Battle: rejoined room " + room.room_id() + "; the song goes on from " +
                        std::to_string(std::lround(joinFromMs_)) + " ms");
    GameManager::Instance().SessionData().battleJoinFromMs = joinFromMs_;
    StartSong();
    return;
  }
  if (status == RoomStatus::Ready && me && mine != GameStatus::Left) {
    StartSong();  // everybody was ready: load and say so, as before
    return;
  }
  // The seat went while we were away: the battle is lost; its verdict comes when the room ends.
  platform::Log::Info("Battle: the seat in " + room.room_id() + " was lost; waiting for the room to end");
  stage_ = Stage::Ended;
  if (status == RoomStatus::Finished) return TakeVerdict(room);
  nextPollUnixMs_ = Battle::UnixMs() + kVerdictPollMs;
}

void BattleMatch::AwaitVerdict() {
  nextPollUnixMs_ = 0;
  pb::GeneralRequest r = Request(RequestType::GetRoomInfo);
  r.mutable_rq_get_room_info()->set_room_id(roomId_);
  client_->Send(r, [this](const pb::GeneralResponse& rs) {
    if (rs.result_code() != 0 || !rs.has_rs_get_room_info()) {
      platform::Log::Warning("Battle: the room ended out of sight; no verdict");
      stage_ = Stage::Done;
      return;
    }
    if (rs.rs_get_room_info().room().status() == static_cast<int32_t>(RoomStatus::Finished))
      return TakeVerdict(rs.rs_get_room_info().room());
    nextPollUnixMs_ = Battle::UnixMs() + kVerdictPollMs;
  });
}

void BattleMatch::OnEmit(const pb::GeneralEmitFromServer& e) {
  if (e.has_an_room_join_status()) OnJoinStatus(e.an_room_join_status());
  if (e.has_an_sync_room_chat()) OnChat(e.an_sync_room_chat());
  if (e.has_an_room_move_to_gplay() && stage_ == Stage::InRoom) {
    OnRoom(e.an_room_move_to_gplay().room());
    StartSong();
  }
  if (e.has_an_room_ready_to_play() && (stage_ == Stage::Loading || stage_ == Stage::InRoom)) {
    startServerMs_ = e.an_room_ready_to_play().time_server();
    const double offset = client_->ServerOffsetMs().value_or(0);
    if (!client_->ServerOffsetMs())
      platform::Log::Warning("Battle: the clock is not measured yet; starting on our own clock");
    const Uni::OnManager* run = Uni::OnManager::instance();
    const double leadInMs = run ? run->state().waitDuration * 1000.0 : 0;
    leadInStartUnixMs_ = static_cast<double>(startServerMs_) - offset - leadInMs;
    stage_ = Stage::Countdown;
  }
  if (e.has_an_sync_behavior_room()) {
    for (const pb::DataPlayerInfor& p : e.an_sync_behavior_room().new_sync_data()) {
      if (p.user_id() == userId_) continue;
      for (BattleOpponent& o : opponents_)
        if (o.userId == p.user_id()) {
          o.score = p.score();
          o.perfect = p.perfect();
          o.good = p.good();
          o.bad = p.bad();
          o.gameStatus = p.game_status();
          if (stage_ == Stage::Playing || stage_ == Stage::Ended) ++liveUpdates_;
        }
    }
  }
  if (e.has_an_room_finish()) TakeVerdict(e.an_room_finish().room());
  if (e.has_an_kickout()) Fail("the server closed the room: " + e.an_kickout().extra());
}

void BattleMatch::StartSong() {
  SongPtr song = FindCatalogueSong(std::to_string(songId_));
  if (!song) return Fail("the room's song " + std::to_string(songId_) + " is not in this game's catalogue");
  SessionDataModel& session = GameManager::Instance().SessionData();
  session.playMode = GAME_PLAY_MODE::ONLINE;
  session.battleJoinFromMs = joinFromMs_;
  session.autoplay = options_.autoplay;
  Utils::SongManager::Instance().TryToPlay(song, "Battle");
  playedRun_ = true;
  stage_ = Stage::Loading;
  // The room is behind us: home shows the card's line until the verdict.
  view_.open = false;
  ++view_.revision;
}

double BattleMatch::FrameWallMs() {
  const double real = 1000 * platform::Engine::Current().time().realtimeSinceStartup();
  const double sample = Battle::UnixMsPrecise() - real;
  // A frame counted shorter than it really was (a stall past the frame cap) moves the difference up.
  if (!wallMinusRealMs_ || sample < *wallMinusRealMs_ || sample > *wallMinusRealMs_ + 50) wallMinusRealMs_ = sample;
  return real + *wallMinusRealMs_;
}

void BattleMatch::UpdateRun() {
  Uni::OnManager* run = Uni::OnManager::instance();
  const double frameWall = FrameWallMs();
  if (stage_ == Stage::Countdown) {
    if (!run) return;
    // The run starts itself in its own Update, so that frame's clock is not moved twice.
    run->ScheduleStart((leadInStartUnixMs_ - *wallMinusRealMs_) / 1000);
    if (!run->state().started) return;
    platform::Log::Info("Battle: the run started " + std::to_string(frameWall - leadInStartUnixMs_) +
                        " ms after its moment; clock offset " +
                        std::to_string(client_->ServerOffsetMs().value_or(0)) + " ms, round trip " +
                        std::to_string(client_->bestRoundTripMs()) + " ms");
    stage_ = Stage::Playing;
    nextLiveSongMs_ = 0;
    return;
  }
  if (stage_ == Stage::Playing && run) {
    if (!startedAtUnixMs_ && run->state().started && run->SongTimeMs() >= 0) {
      // The frame's own moment, not the moment this line runs: the song time belongs to the frame.
      startedAtUnixMs_ = std::llround(frameWall - run->SongTimeMs() - joinFromMs_);
    }
    if (run->state().dead && !wasDead_) comboBase_ = run->state().nTiles;
    wasDead_ = run->state().dead;
    score_ = baseScore_ + run->state().score;
    perfect_ = basePerfect_ + run->state().hits.perfect;
    good_ = baseGood_ + run->state().hits.great;
    bad_ = baseBad_ + run->state().hits.cool;
    combo_ = run->state().nTiles - comboBase_;
    if (run->RunEnded()) {
      died_ = run->state().dead;
      stage_ = Stage::Ended;
      SendLive(static_cast<int32_t>(died_ ? GameStatus::Died : GameStatus::Finished));
      // Solo for good: nobody will give a verdict. Still trying to get back: the verdict may come.
      if (lost_ && !reconnecting_) stage_ = Stage::Done;
      return;
    }
    // Both players share the song's time zero, so their updates for one mark reach the server
    // together and it relays them at once.
    const double songMs = run->SongTimeMs();
    if (run->state().started && songMs >= static_cast<double>(nextLiveSongMs_)) {
      const int64_t interval = Battle::kSyncIntervalMs;
      nextLiveSongMs_ = (static_cast<int64_t>(songMs) / interval + 1) * interval;
      SendLive(static_cast<int32_t>(GameStatus::Playing));
    }
  }
}

void BattleMatch::SendLive(int32_t status) {
  if (lost_ || !client_) return;
  pb::GeneralRequest r = Request(RequestType::BroadcastBehavior);
  pb::DataSyncContent* s = r.mutable_rq_broadcast_behavior()->mutable_sync_data();
  const Uni::OnManager* run = Uni::OnManager::instance();
  s->set_time(run ? std::max(0, static_cast<int32_t>(run->SongTimeMs() + joinFromMs_)) : 0);
  s->set_game_status(status);
  s->set_score(score_);
  s->set_perfect(perfect_);
  s->set_good(good_);
  s->set_bad(bad_);
  s->set_combo(combo_);
  s->set_streak(combo_);
  client_->Send(r, [](const pb::GeneralResponse& rs) {
    if (rs.result_code() == static_cast<int32_t>(ResultCode::Refused))
      platform::Log::Warning("Battle: the server refused our live state: " + rs.extra());
  });
}

void BattleMatch::TakeVerdict(const pb::DataRoomInfor& room) {
  if (verdict_) return;
  verdict_ = true;
  finalPlayers_.clear();
  for (const pb::DataPlayerInfor& p : room.list_player_view()) {
    finalPlayers_.push_back({{"user_name", p.user_name()}, {"score", p.score()}, {"auto_bot", p.auto_bot()}});
    if (p.user_id() != userId_) continue;
    if (p.wins() > winsBefore_) won_ = true;
    else if (p.loses() > losesBefore_) won_ = false;
    ratingAfter_ = p.battlerating();
    Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
    profile.SetWins(p.wins());
    profile.SetLoses(p.loses());
    profile.SetBattleRating(p.battlerating());
    const BattleOutcome outcome = p.game_status() == static_cast<int32_t>(GameStatus::Left) ? BattleOutcome::Left
                                  : !won_                                                   ? BattleOutcome::Draw
                                  : *won_                                                   ? BattleOutcome::Won
                                                                                            : BattleOutcome::Lost;
    rewardDiamonds_ = ApplyBattleRewards(options_.mode != BattleOptions::Mode::Match, score_, outcome);
  }
  for (const pb::DataPlayerInfor& p : room.list_player_view())
    for (BattleOpponent& o : opponents_)
      if (o.userId == p.user_id()) {
        o.score = p.score();
        o.gameStatus = p.game_status();
      }
  platform::Log::Info(std::string("Battle: the verdict: ") + (won_ ? (*won_ ? "won" : "lost") : "draw") + ", rating " +
                      std::to_string(ratingBefore_) + " -> " + std::to_string(ratingAfter_));
  stage_ = Stage::Done;
  client_->Close();
}

void BattleMatch::OnClosed(const std::string& why) {
  if (done()) return;
  if (reconnecting_) {
    // That attempt failed; the next one comes in a moment.
    attemptOpen_ = false;
    nextReconnectUnixMs_ = Battle::UnixMs() + kReconnectGapMs;
    return;
  }
  if (lost_) return;
  lost_ = true;
  platform::Log::Warning((stage_ == Stage::Connecting ? "Battle: cannot connect (" : "Battle: connection lost (") + why + ")");
  switch (stage_) {
    case Stage::Connecting:
    case Stage::InRoom:
    case Stage::Home:
      Fail("connection lost", "battle_no_connection");
      return;
    default:
      // Mid-battle the server keeps the seat a while: the run goes on (a countdown on our own clock
      // to the moment that was set) while the game tries to get back to it.
      reconnecting_ = true;
      attemptOpen_ = false;
      reconnectUntilUnixMs_ = Battle::UnixMs() + kReconnectForMs;
      nextReconnectUnixMs_ = Battle::UnixMs() + kReconnectGapMs;
      return;
  }
}

void BattleMatch::Reconnect() {
  if (Battle::UnixMs() > reconnectUntilUnixMs_) return StopReconnecting("no answer in time");
  auto address = Battle::ParseServerUrl(options_.url);
  if (!address) return StopReconnecting("no address");
  attemptOpen_ = true;
  loggedIn_ = false;
  OpenClient(*address, seat_.token);
}

void BattleMatch::Resync() {
  pb::GeneralRequest r = Request(RequestType::GetRoomInfo);
  r.mutable_rq_get_room_info()->set_room_id(roomId_);
  client_->Send(r, [this](const pb::GeneralResponse& rs) {
    if (rs.result_code() != 0 || !rs.has_rs_get_room_info()) return StopReconnecting("the room is gone");
    const pb::DataRoomInfor& room = rs.rs_get_room_info().room();
    const auto status = static_cast<RoomStatus>(room.status());
    const pb::DataPlayerInfor* me = nullptr;
    for (const pb::DataPlayerInfor& p : room.list_player_view())
      if (p.user_id() == userId_) me = &p;
    if (!me || me->game_status() == static_cast<int32_t>(GameStatus::Left) ||
        (status != RoomStatus::Playing && status != RoomStatus::Finished))
      return StopReconnecting("the seat was lost meanwhile");
    reconnecting_ = attemptOpen_ = lost_ = false;
    ++reconnects_;
    platform::Log::Info("Battle: back in room " + room.room_id() + " after the connection dropped");
    if (status == RoomStatus::Finished) return TakeVerdict(room);
    OnRoom(room);
    // Our end went unheard: say it again, and hear the verdict.
    if (stage_ == Stage::Ended) SendLive(static_cast<int32_t>(died_ ? GameStatus::Died : GameStatus::Finished));
  });
}

void BattleMatch::StopReconnecting(const std::string& why) {
  platform::Log::Warning("Battle: could not get back to the room (" + why + "); the run is solo");
  reconnecting_ = attemptOpen_ = false;
  if (client_) client_->Close();
  if (stage_ == Stage::Ended) stage_ = Stage::Done;
}

void BattleMatch::Fail(const std::string& why, const char* key) {
  platform::Log::Error("Battle: " + why);
  failKey_ = key;
  stage_ = Stage::Failed;
  if (client_) client_->Close();
}

nlohmann::ordered_json BattleMatch::Report() const {
  nlohmann::ordered_json j;
  j["room"] = roomId_;
  if (!code_.empty()) j["invite"] = code_;
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  if (!finalPlayers_.empty()) {
    for (const auto& p : finalPlayers_) players.push_back(p);
  } else {
    players.push_back({{"user_name", userName_}, {"score", score_}, {"auto_bot", false}});
    for (const BattleOpponent& o : opponents_)
      players.push_back({{"user_name", o.userName}, {"score", o.score}, {"auto_bot", o.bot}});
  }
  j["players"] = players;
  j["won"] = won_ ? nlohmann::ordered_json(*won_) : nlohmann::ordered_json(nullptr);
  j["startedAtUnixMs"] = startedAtUnixMs_ ? nlohmann::ordered_json(*startedAtUnixMs_) : nlohmann::ordered_json(nullptr);
  j["liveUpdates"] = liveUpdates_;
  j["ratingBefore"] = ratingBefore_;
  j["ratingAfter"] = verdict_ ? ratingAfter_ : ratingBefore_;
  j["connectionLost"] = lost_;
  j["rejoined"] = rejoined_;
  j["reconnects"] = reconnects_;
  // What the room said, as the room screen showed it.
  nlohmann::ordered_json chat = nlohmann::ordered_json::array();
  for (const BattleRoomView::ChatLine& l : view_.chat)
    chat.push_back({{"kind", ChatKindName(l.kind)}, {"who", l.who}, {"text", l.text}});
  j["chat"] = chat;
  j["rewardDiamonds"] = rewardDiamonds_;
  if (client_ && client_->ServerOffsetMs())
    j["clock"] = {{"offsetMs", std::round(*client_->ServerOffsetMs() * 100) / 100},
                  {"roundTripMs", std::round(client_->bestRoundTripMs() * 100) / 100}, {"samples", client_->clockSamples()}};
  return j;
}

float SmoothedScore(float shown, float target, float dt) {
  // A tenth of a second's lag: most of the way to each update before the next one comes.
  shown += (target - shown) * std::clamp(dt * 10, 0.f, 1.f);
  return std::abs(target - shown) < 0.5f ? target : shown;
}

std::string NormalizeInviteCode(std::string_view typed) {
  std::string code;
  for (char c : typed)
    if (std::isalnum(static_cast<unsigned char>(c))) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

BattleMatch& StartBattleWhenHome(BattleOptions options) {
  platform::Node& node = platform::Engine::Current().scene().CreateNode("[BattleMatch]");
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<BattleMatch>(std::move(options));
}

}  // namespace Vellora::KeyRush

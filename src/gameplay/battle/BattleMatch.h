#pragma once
// One battle from the game's side: connects to the battle server, logs in, makes or joins a room
// (invitation code or matchmaking), marks the player ready, plays the room's song from the common
// start, sends the run's live state ten times a second, hears the opponent's, and takes the
// verdict into the profile. If the server goes away the run goes on as a solo run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/battle/BattleSeat.h"
#include "platform/battle/BattleClient.h"
#include "platform/core/Component.h"
#include "ui/screens/BattleHooks.h"

namespace Vellora::KeyRush {

struct BattleOptions {
  // Rejoin: only claims back a seat stored by an earlier run of the game, and ends if there is none.
  enum class Mode { Create, Join, Match, Rejoin };
  std::string url;
  std::string caFile;  // wss://: a CA trusted besides the system's (a server with a CA of its own)
  Mode mode = Mode::Match;
  std::string code;  // Join
  std::string song;  // Create / Match: storeID or catalogue ID of the room's song
  bool autoplay = false;  // the bot plays, and the player is marked ready at once
  // Whether the player marks themselves ready (the room screen's Ready) rather than the game, once
  // an opponent is there.
  bool readyByHand = false;
  int32_t versionClient = 1;
  std::function<void(const std::string& code)> onInvite;  // Create: the room's code exists
};

// What the play screen and the report show of the other players.
struct BattleOpponent {
  std::string userId, userName;
  int32_t score = 0, perfect = 0, good = 0, bad = 0;
  int32_t gameStatus = 0;
  bool bot = false;
};

class BattleMatch : public platform::Component {
 public:
  enum class Stage { Home, Connecting, InRoom, Loading, Countdown, Playing, Ended, Done, Failed };

  explicit BattleMatch(BattleOptions options);
  ~BattleMatch() override;

  void Update() override;
  // After the run's own Update: the song time read here belongs to this frame.
  void LateUpdate() override;

  Stage stage() const { return stage_; }
  bool done() const { return stage_ == Stage::Done || stage_ == Stage::Failed; }
  bool connectionLost() const { return lost_; }
  bool rejoined() const { return rejoined_; }
  const std::vector<BattleOpponent>& opponents() const { return opponents_; }
  // The next wall-clock moment (unix ms) the battle must act at, for a frame loop that sleeps.
  std::optional<int64_t> nextDeadlineUnixMs() const;
  // One line on where the battle stands, for the battle home's card; empty once it is over.
  std::string StatusLine() const;
  // The "battle" section of a run's report.
  nlohmann::ordered_json Report() const;

  // The room screen's view and actions.
  const BattleRoomView& roomView() const { return view_; }
  void Say(const std::string& text);
  void Emote(const std::string& emotion);
  void MarkReady();
  void Leave();

 private:
  void Connect();
  // A connection to the server, logging in once open; `token`: a seat token to claim a seat with.
  void OpenClient(const Battle::ServerAddress& address, const std::string& token);
  void Login();
  void EnterRoom();
  // Back in a stored seat: asks the room where the battle stands and goes on from there.
  void Rejoin();
  void OnRejoinRoom(const Battle::pb::DataRoomInfor& room);
  // The battle went on without us: asks after the room until it has finished, for the verdict.
  void AwaitVerdict();
  void OnEmit(const Battle::pb::GeneralEmitFromServer& emit);
  void OnRoom(const Battle::pb::DataRoomInfor& room);
  void OnJoinStatus(const Battle::pb::ANNOUCERoomJoinStatus& status);
  void OnChat(const Battle::pb::ANNOUCERoomChat& chat);
  void AddChat(BattleRoomView::ChatLine line);
  void OnClosed(const std::string& why);
  // After a dropped connection mid-battle: one more try at getting back to the seat.
  void Reconnect();
  // Back in: asks the room where the battle stands and plays on in it.
  void Resync();
  void StopReconnecting(const std::string& why);
  void StartSong();
  void UpdateRun();
  void SendLive(int32_t status);
  void TakeVerdict(const Battle::pb::DataRoomInfor& room);
  // `key`: the text the battle card shows about it.
  void Fail(const std::string& why, const char* key = "battle_failed");
  // The opponent's name and live score over the play screen; the verdict over the result screen.
  void ShowOnRun(float dt);
  void ShowVerdict();
  // "You won! Rival 1234 - rating 1016 (+16)"
  std::string VerdictLine() const;

  BattleOptions options_;
  std::unique_ptr<Battle::BattleClient> client_;
  Stage stage_ = Stage::Home;
  std::string userId_, userName_, roomId_, code_;
  int32_t songId_ = 0;
  bool readySent_ = false, loadedSent_ = false, lost_ = false, loggedIn_ = false;
  BattleSeat seat_;
  bool rejoining_ = false, rejoined_ = false, seatCleared_ = false;
  // This battle started a run of the song (not so for a player back after its end, or too late).
  bool playedRun_ = false;
  // A rejoined run starts this far into the song, and carries on from the counts the server kept.
  double joinFromMs_ = 0;
  int32_t baseScore_ = 0, basePerfect_ = 0, baseGood_ = 0, baseBad_ = 0;
  int64_t nextPollUnixMs_ = 0;
  BattleRoomView view_;
  // sid -> name, for the chat's lines
  std::vector<std::pair<std::string, std::string>> names_;
  int64_t startServerMs_ = 0;   // the common start on the server's clock
  double leadInStartUnixMs_ = 0;  // when this client's run starts its lead-in
  std::optional<int64_t> startedAtUnixMs_;
  // This frame's moment on the wall clock: the engine's real time plus the smallest difference seen
  // (the frame whose Update ran soonest after it began).
  double FrameWallMs();
  std::optional<double> wallMinusRealMs_;
  // Live state goes out as the song time crosses each mark of the room's common 100 ms grid.
  int64_t nextLiveSongMs_ = 0;
  bool redirected_ = false;  // sent on to another node once already
  int liveUpdates_ = 0;
  bool reconnecting_ = false, attemptOpen_ = false;
  int64_t reconnectUntilUnixMs_ = 0, nextReconnectUnixMs_ = 0;
  int reconnects_ = 0;
  int32_t score_ = 0, perfect_ = 0, good_ = 0, bad_ = 0, combo_ = 0, comboBase_ = 0;
  bool died_ = false, wasDead_ = false;
  int32_t ratingBefore_ = 0, ratingAfter_ = 0, winsBefore_ = 0, losesBefore_ = 0;
  std::optional<bool> won_;
  bool verdict_ = false;
  const char* failKey_ = "battle_failed";
  int32_t rewardDiamonds_ = 0;
  std::vector<BattleOpponent> opponents_;
  std::vector<nlohmann::ordered_json> finalPlayers_;
  platform::Node* runOverlay_ = nullptr;
  platform::Node* verdictOverlay_ = nullptr;
  float shownScore_ = 0;
  bool verdictOver_ = false;
};

// The opponent's score as the play screen shows it, one frame of `dt` seconds on from `shown`: it runs
// after the relayed `target` (ten updates a second), so the number counts up rather than jumps.
float SmoothedScore(float shown, float target, float dt);

// A code as a player typed it: letters in capitals, without the spaces or dashes read out with it.
std::string NormalizeInviteCode(std::string_view typed);

// Adds the battle on its own persistent node; it starts once the home screen shows.
BattleMatch& StartBattleWhenHome(BattleOptions options);

}  // namespace Vellora::KeyRush

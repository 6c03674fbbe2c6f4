// The replay file: every field comes back bit for bit, and a damaged file is refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gameplay/replay/Replay.h"

namespace {

using Uni::Replay;
using Uni::ReplayEvent;
using Kind = Uni::ReplayEvent::Kind;

Replay Sample() {
  Replay r;
  r.storeID = "kr_fur_elise";
  r.title = "Für Elise";
  r.songVersion = 3;
  r.speed = 0.75;
  r.practice = true;
  r.loopFromS = 12.5;
  r.loopToS = 30;
  r.audioOffsetMs = -42;
  r.visualOffsetMs = 17;
  r.laneSeed = std::numeric_limits<uint64_t>::max() - 5;  // past what a double holds exactly
  r.frameStep = 1.0 / 60;
  r.playedAt = "2027-01-02 03:04:05";
  r.result = {.score = 310, .stars = 3, .tilesHit = 200, .notes = 201, .perfect = 150, .great = 40, .cool = 10,
              .hitOffsetMeanMs = -3.125, .hitOffsetSpreadMs = 11.75};
  // Frames rise through the list. The round trip test looks up events[5], the press at frame
  // 100700 with y = -0, by its index, so a new event belongs after it.
  r.events = {
      {.kind = Kind::Start, .frame = 72, .ms = 4.5, .hasMs = true},
      {.kind = Kind::Press, .frame = 90, .finger = 200, .x = -405.f, .y = 1234.567f, .viewY = 0.2571f,
       .ms = 1017.0000000001, .hasMs = true},
      {.kind = Kind::Lift, .frame = 91, .finger = 200, .ms = 1033.3, .hasMs = true},
      {.kind = Kind::Lift, .frame = 400, .finger = -1},
      {.kind = Kind::Continue, .frame = 700},
      // A gap of many frames (a long pause) still fits.
      {.kind = Kind::Press, .frame = 700 + 100000, .finger = 3, .x = 0, .y = -0.f, .viewY = 1, .ms = -0.5,
       .hasMs = true},
      {.kind = Kind::End, .frame = 100800},
  };
  return r;
}

TEST(ReplayFormatTest, EveryFieldAndEventComesBackExactly) {
  const Replay r = Sample();
  const std::vector<uint8_t> bytes = r.Encode();
  std::string why;
  const std::optional<Replay> back = Replay::Decode(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->storeID, r.storeID);
  EXPECT_EQ(back->title, r.title);
  EXPECT_EQ(back->songVersion, r.songVersion);
  EXPECT_EQ(back->speed, r.speed);
  EXPECT_EQ(back->practice, r.practice);
  EXPECT_EQ(back->loopFromS, r.loopFromS);
  EXPECT_EQ(back->loopToS, r.loopToS);
  EXPECT_EQ(back->audioOffsetMs, r.audioOffsetMs);
  EXPECT_EQ(back->visualOffsetMs, r.visualOffsetMs);
  EXPECT_EQ(back->laneSeed, r.laneSeed);
  EXPECT_EQ(back->frameStep, r.frameStep);
  EXPECT_EQ(back->playedAt, r.playedAt);
  EXPECT_EQ(back->result, r.result);
  // Compares the whole vectors, so a lost, added or reordered event fails here too.
  EXPECT_EQ(back->events, r.events);
  // -0 keeps its sign: a float compared by value would not notice.
  EXPECT_TRUE(std::signbit(back->events[5].y));
}

TEST(ReplayFormatTest, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = Sample().Encode();
  auto with = [&good](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  // Four bytes of mark, one of format and four of header length, low byte first, put the header's
  // text at byte 9. This is the place just past that text, where the event count stands. Only the
  // two low length bytes are read, which holds while the header is under 65536 bytes.
  const size_t header = 4 + 1 + 4 + (good[5] | good[6] << 8);
  // Byte 8 is the top byte of the header length, so 0x7f there claims over two billion bytes.
  // Likewise header + 3 is the top byte of the event count, and header + 4 is where the first
  // event begins.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a replay file"},
      {"another file", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 0}, "not a replay file"},
      {"a later format", with(4, 2), "format 2"},
      {"a huge header", with(8, 0x7f), "header is damaged"},
      {"a header that is not JSON", with(9, '['), "header is damaged"},
      {"an event count past the file", with(header + 3, 0x40), "events are damaged"},
      {"an unknown event", with(header + 4, 9), "unknown event"},
      {"cut short", cut, "ends early"},
      {"bytes after the events", longer, "after its events"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a reason left by the case before cannot pass for this one's.
    std::string why;
    EXPECT_FALSE(Replay::Decode(c.bytes, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(ReplayFormatTest, AHeaderWithoutItsSongIsRefused) {
  Replay r = Sample();
  // Encode still writes a replay without a song; the refusal is Decode's.
  r.storeID.clear();
  EXPECT_FALSE(Replay::Decode(r.Encode()));
}

}  // namespace

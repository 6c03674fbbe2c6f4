/*
 * Turns a replay into bytes and back. Encode writes the magic, a format byte, a length-prefixed
 * JSON header and then the counted events, each as a tag, a frame gap and the fields its kind
 * needs. Decode walks the same order with a Reader that remembers its first failure, so a change
 * to one side must be made to the other. It gives either a whole replay or an error text.
 */
#include "gameplay/replay/Replay.h"

#include <bit>
#include <cstring>
#include <exception>

#include <nlohmann/json.hpp>

namespace Uni {
namespace {

// Not null-terminated, so Decode passes the length 4 when it makes a string of it.
constexpr char kMagic[4] = {'K', 'R', 'R', 'P'};

class Writer {
 public:
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      bytes.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(v));
  }
  // Fingers are small and never far below 0.
  void SignedVar(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
  void Bytes(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
};

// After one read past the end `ok_` stays false and later reads give zero or empty text, so
// callers may read several fields and check once.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return at_ == b_.size(); }
  uint8_t U8() { return Need(1) ? b_[at_++] : 0; }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b_[at_++]) << (8 * i);
    return v;
  }
  uint64_t U64() {
    if (!Need(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b_[at_++]) << (8 * i);
    return v;
  }
  // Ten bytes are enough for 64 bits; if the tenth still has its high bit set, the number counts
  // as a failed read.
  uint64_t Var() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t byte = U8();
      if (!ok_) return 0;
      v |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return v;
    }
    ok_ = false;
    return 0;
  }
  // Undoes the zigzag that keeps small negatives short: 0, 1, 2, 3 read as 0, -1, 1, -2.
  int64_t SignedVar() {
    const uint64_t v = Var();
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
  }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  std::string Text(size_t n) {
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
    at_ += n;
    return s;
  }

 private:
  // `at_` never passes the size, so the subtraction cannot wrap, while `at_ + n` could for a huge
  // `n`.
  bool Need(size_t n) {
    if (ok_ && b_.size() - at_ >= n) return true;
    ok_ = false;
    return false;
  }
  std::span<const uint8_t> b_;
  size_t at_ = 0;
  bool ok_ = true;
};

// A braced list whose items are all pairs led by a string becomes a JSON object; the two numbers
// of `loop` become an array, which FromHeader expects.
nlohmann::ordered_json HeaderJson(const Replay& r) {
  const ReplayResult& s = r.result;
  return {{"song", r.storeID},
          {"title", r.title},
          {"songVersion", r.songVersion},
          {"speed", r.speed},
          {"practice", r.practice},
          {"loop", {r.loopFromS, r.loopToS}},
          {"audioOffsetMs", r.audioOffsetMs},
          {"visualOffsetMs", r.visualOffsetMs},
          // Text: a 64-bit seed does not survive JSON readers that keep numbers as doubles.
          {"laneSeed", std::to_string(r.laneSeed)},
          {"frameStep", r.frameStep},
          {"playedAt", r.playedAt},
          {"result",
           {{"score", s.score},
            {"stars", s.stars},
            {"tilesHit", s.tilesHit},
            {"notes", s.notes},
            {"perfect", s.perfect},
            {"great", s.great},
            {"cool", s.cool},
            {"hitOffsetMeanMs", s.hitOffsetMeanMs},
            {"hitOffsetSpreadMs", s.hitOffsetSpreadMs}}}};
}

// `song` must be present and not empty; other missing keys take defaults. Text where a number
// belongs throws, as does a seed that is no number, and Decode catches it.
bool FromHeader(const nlohmann::json& h, Replay& r) {
  if (!h.is_object() || !h.contains("song") || !h["song"].is_string() || h["song"].get<std::string>().empty())
    return false;
  r.storeID = h["song"].get<std::string>();
  r.title = h.value("title", std::string());
  r.songVersion = h.value("songVersion", 0);
  r.speed = h.value("speed", 1.0);
  r.practice = h.value("practice", false);
  if (const auto loop = h.find("loop"); loop != h.end() && loop->is_array() && loop->size() == 2) {
    r.loopFromS = (*loop)[0].get<double>();
    r.loopToS = (*loop)[1].get<double>();
  }
  r.audioOffsetMs = h.value("audioOffsetMs", 0);
  r.visualOffsetMs = h.value("visualOffsetMs", 0);
  r.laneSeed = std::stoull(h.value("laneSeed", std::string("0")));
  r.frameStep = h.value("frameStep", 0.0);
  r.playedAt = h.value("playedAt", std::string());
  if (const auto res = h.find("result"); res != h.end() && res->is_object()) {
    ReplayResult& s = r.result;
    s.score = res->value("score", 0);
    s.stars = res->value("stars", 0);
    s.tilesHit = res->value("tilesHit", 0);
    s.notes = res->value("notes", 0);
    s.perfect = res->value("perfect", 0);
    s.great = res->value("great", 0);
    s.cool = res->value("cool", 0);
    s.hitOffsetMeanMs = res->value("hitOffsetMeanMs", 0.0);
    s.hitOffsetSpreadMs = res->value("hitOffsetSpreadMs", 0.0);
  }
  return r.speed > 0;
}

std::optional<Replay> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::vector<uint8_t> Replay::Encode() const {
  Writer w;
  for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
  w.U8(kFormat);
  const std::string header = HeaderJson(*this).dump();
  w.U32(static_cast<uint32_t>(header.size()));
  w.Bytes(header);
  w.U32(static_cast<uint32_t>(events.size()));
  uint32_t frame = 0;
  // The events must not step back in frame: the unsigned gap would wrap and Decode would refuse
  // the file.
  for (const ReplayEvent& e : events) {
    // The kind takes the low seven bits and the time flag the top one: a lift with a time is 0x82.
    w.U8(static_cast<uint8_t>(e.kind) | (e.hasMs ? 0x80 : 0));
    // Events come in frame order: the gap is one byte for most of them.
    w.Var(e.frame - frame);
    frame = e.frame;
    switch (e.kind) {
      case ReplayEvent::Kind::Press:
        w.SignedVar(e.finger);
        w.F32(e.x);
        w.F32(e.y);
        w.F32(e.viewY);
        // Written whatever `hasMs` says; Decode sets the flag for presses.
        w.F64(e.ms);
        break;
      case ReplayEvent::Kind::Lift:
        w.SignedVar(e.finger);
        if (e.hasMs) w.F64(e.ms);
        break;
      case ReplayEvent::Kind::Start:
        if (e.hasMs) w.F64(e.ms);
        break;
      default:
        break;
    }
  }
  // A member of a local is not moved by a plain return; this avoids copying the buffer.
  return std::move(w.bytes);
}

std::optional<Replay> Replay::Decode(std::span<const uint8_t> bytes, std::string* error) {
  Reader r(bytes);
  if (r.Text(4) != std::string(kMagic, 4)) return Fail(error, "not a replay file");
  if (const uint8_t format = r.U8(); format != kFormat)
    return Fail(error, "replay format " + std::to_string(format) + " is not known");
  const uint32_t headerBytes = r.U32();
  // A length over the limit is refused even if the file has that many bytes; one past the end of
  // the file makes Text return empty text, which the parser then throws on.
  if (!r.ok() || headerBytes > kMaxHeaderBytes) return Fail(error, "the replay's header is damaged");
  Replay replay;
  try {
    if (!FromHeader(nlohmann::json::parse(r.Text(headerBytes)), replay)) return Fail(error, "the replay's header is incomplete");
  } catch (const std::exception& e) {
    return Fail(error, std::string("the replay's header is damaged: ") + e.what());
  }
  const uint32_t count = r.U32();
  // Every event takes at least two bytes: a count past that is damage, not a reason to allocate.
  if (!r.ok() || count > bytes.size() / 2) return Fail(error, "the replay's events are damaged");
  replay.events.reserve(count);
  uint32_t frame = 0;
  // A failed read ends the loop early; the `ok` test after it then reports the cut.
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    ReplayEvent e;
    const uint8_t tag = r.U8();
    // `End` is the highest kind: one added after it needs this bound raised, and its fields read
    // below in the order Encode writes them.
    if ((tag & 0x7f) > static_cast<uint8_t>(ReplayEvent::Kind::End)) return Fail(error, "the replay has an unknown event");
    e.kind = static_cast<ReplayEvent::Kind>(tag & 0x7f);
    e.hasMs = (tag & 0x80) != 0;
    const uint64_t gap = r.Var();
    // Compared this way round the sum cannot wrap: at frame 10 the largest gap allowed is
    // 4294967285, which also fits the cast.
    if (gap > UINT32_MAX - frame) return Fail(error, "the replay's events are damaged");
    frame += static_cast<uint32_t>(gap);
    e.frame = frame;
    if (e.kind == ReplayEvent::Kind::Press || e.kind == ReplayEvent::Kind::Lift) {
      const int64_t finger = r.SignedVar();
      if (finger < INT32_MIN || finger > INT32_MAX) return Fail(error, "the replay's events are damaged");
      e.finger = static_cast<int32_t>(finger);
    }
    if (e.kind == ReplayEvent::Kind::Press) {
      e.x = r.F32();
      e.y = r.F32();
      e.viewY = r.F32();
      e.ms = r.F64();
      e.hasMs = true;
    } else if ((e.kind == ReplayEvent::Kind::Lift || e.kind == ReplayEvent::Kind::Start) && e.hasMs) {
      e.ms = r.F64();
    }
    replay.events.push_back(e);
  }
  if (!r.ok()) return Fail(error, "the replay ends early");
  if (!r.AtEnd()) return Fail(error, "the replay has bytes after its events");
  return replay;
}

}  // namespace Uni

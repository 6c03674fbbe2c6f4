/*
 * Checks how a text score becomes a level. FixString rewrites brackets and groups,
 * AnalyticsOneNote turns one token into view notes, which become tiles, and played sounds, and
 * DecodeTrackText does this for whole scores with their segments, parts and chapters. An
 * accompaniment sound is filed under the latest view note that starts no later than it, so the
 * tests ask for sounds by view note. Decoder drives single tokens; random scores hold the two view
 * note searches to one result.
 */
#include "song/tracktext/TrackText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "song/tiles/TileBuilder.h"
#include "support/LogCapture.h"

namespace {

using namespace Vellora::KeyRush;

// Keeps one PTConvertData across calls, so an accompaniment token can join a view note added
// earlier. Token takes a position in units and returns where the next token starts.
struct Decoder {
  PTConvertData cd;
  PTTrackData track;
  float Token(const std::string& raw, float x, const std::string& instrument = "piano", bool view = true) {
    return track.AnalyticsOneNote(cd, FixString(raw), instrument, x, view, true);
  }
  NoteList Sounds(size_t viewIndex) const {
    auto list = cd.SoundsOf(cd.trackView.at(viewIndex));
    return list ? *list : NoteList{};
  }
};

std::vector<int32_t> Ids(const NoteList& notes) {
  std::vector<int32_t> out;
  for (const auto& n : notes) out.push_back(n->nodeID);
  return out;
}

// Without instruments the parts are read as piano. At the default bpm of 120 and baseBeats of 1,
// one unit lasts 0.5 s.
PTJsonData Song(std::vector<std::string> scores, std::optional<std::vector<std::string>> instruments = std::nullopt,
                double baseBeats = 1, int32_t bpm = 120) {
  PTJsonData json;
  json.baseBpm = bpm;
  PTChapterData chapter;
  chapter.baseBeats = baseBeats;
  chapter.scores = std::move(scores);
  chapter.instruments = std::move(instruments);
  json.musics.push_back(std::move(chapter));
  return json;
}

LevelPtr Decode(const PTJsonData& json, int32_t typePI = 0, ViewNoteSearch search = ViewNoteSearch::Indexed) {
  std::string error;
  auto level = DecodeTrackText(json, std::make_shared<SongDataModel>(), typePI, &error, search);
  EXPECT_TRUE(level) << error;
  return level;
}

TEST(FixString, NormalisesBracketsAndGroups) {
  const std::pair<std::string, std::string> cases[] = {
      {"c1[L]", "c1:L"},
      {"5<c1[L],e1[L]>", "5=c1:L$e1:L"},
      {"(c1[L]),5<c1[L],e1[L]>,g1[K];6<a[M],b[M]>", "c1:L,5=c1:L$e1:L,g1:K;6=a:M$b:M"},
      {"a>b<c", "a>b<c"},  // a ">" before the "<" is no group
  };
  // Square brackets become a colon before the length, round ones vanish, and a group turns into
  // the form 5=a$b. The comma inside a group becomes a dollar sign, so splitting at commas keeps
  // the group in one piece.
  for (const auto& [in, out] : cases) EXPECT_EQ(FixString(in), out) << in;
}

TEST(FixString, StopsAfter101GroupsAndAtALeadingMark) {
  testing_support::LogCapture log;
  std::string many;
  for (int k = 0; k < 103; ++k) many += "5<c" + std::to_string(k % 5 + 1) + "[L],d" + std::to_string(k) + "[L]>,";
  const std::string fixed = FixString(many);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "error Fix String"));
  EXPECT_EQ(std::count(fixed.begin(), fixed.end(), '<'), 2);

  log.Clear();
  // With nothing before the mark this is no group: the angle brackets and the comma stay.
  // DecodeTrackText refuses such a score.
  EXPECT_EQ(FixString("<c1[L],e1[L]>"), "<c1:L,e1:L>");
  EXPECT_TRUE(log.Contains("error Fix String"));
}

TEST(TrackTextTokens, PlainNoteChordRepeatAndPosition) {
  Decoder d;
  EXPECT_EQ(d.Token("c1[L]", 3), 4);
  ASSERT_EQ(d.cd.trackView.size(), 1u);
  const auto& v = *d.cd.trackView[0];
  EXPECT_EQ(v.nodeID, 60);
  EXPECT_FLOAT_EQ(v.timeAppear, 1.5f);
  // Start ticks count 960 to the second but lengths 1000, so 1.5 s is tick 1440 while a length of
  // 0.5 s is 500.
  EXPECT_EQ(v.tickAppear, 1440);
  EXPECT_EQ(v.indexId, 1440);
  EXPECT_FLOAT_EQ(v.duration, 0.5f);
  EXPECT_EQ(v.durationInTick, 500);
  EXPECT_FLOAT_EQ(v.volume, 1.0f);
  EXPECT_TRUE(v.isEndLine);
  EXPECT_EQ(d.Sounds(0), NoteList{d.cd.trackView[0]});

  Decoder chord;
  EXPECT_EQ(chord.Token("c1.e1.g1[K]", 0), 2);
  ASSERT_EQ(chord.cd.trackView.size(), 1u);
  EXPECT_EQ(Ids(chord.Sounds(0)), (std::vector<int32_t>{60, 64, 67}));
  EXPECT_EQ(chord.cd.trackPlay.size(), 3u);

  Decoder repeat;
  EXPECT_EQ(repeat.Token("c1^e1[L]", 0), 1);
  ASSERT_EQ(repeat.cd.trackView.size(), 1u);
  // The 0.5 s are cut into five steps of 0.1 s, or 96 ticks: c1 and e1 twice, then a silent step.
  // The silent one counts in trackPlay but is left out of this list, hence 5 there and 4 here.
  const NoteList steps = repeat.Sounds(0);
  EXPECT_EQ(Ids(steps), (std::vector<int32_t>{60, 64, 60, 64}));  // the closing silent step sounds nowhere
  for (size_t m = 0; m < steps.size(); ++m) {
    EXPECT_NEAR(steps[m]->timeAppear, 0.1f * static_cast<float>(m), 1e-6f);
    EXPECT_EQ(steps[m]->tickAppear, static_cast<int32_t>(96 * m));
    EXPECT_EQ(steps[m]->durationInTick, 100);
  }
  EXPECT_EQ(repeat.cd.trackPlay.size(), 5u);

  Decoder off;
  off.Token("c1[L]", 2.5f);
  // The tick drops the half unit, 2 * 480 = 960, while the time keeps it, 2.5 * 0.5 = 1.25 s.
  EXPECT_EQ(off.cd.trackView[0]->tickAppear, 960);
  EXPECT_FLOAT_EQ(off.cd.trackView[0]->timeAppear, 1.25f);
}

TEST(TrackTextTokens, StepTicksAreExact) {
  // 3.5 units in five steps: a step is 336 ticks, so the fourth falls on 1008 exactly (single
  // precision gives 1007).
  Decoder d;
  d.Token("c1^[KLM]", 0);
  std::vector<int32_t> ticks;
  for (const auto& n : d.Sounds(0)) ticks.push_back(n->tickAppear);
  EXPECT_EQ(ticks, (std::vector<int32_t>{0, 336, 672, 1008}));
}

TEST(TrackTextTokens, LengthsRestsAndOtherModes) {
  // Length letters add up, for notes (J 4, K 2, L 1, M 0.5, N 0.25) and for rests (R 8, S 4, T 2,
  // U 1, V 0.5, W 0.25). Id 200 stands for silence: it is all that a rest holds, and it fills
  // slots that have no piece.
  struct Case {
    const char* token;
    float height;
    bool isMute;
    bool isContinuous;
    std::vector<std::vector<int32_t>> ids;
  } cases[] = {
      {"U", 1, true, false, {{200}}},
      {"R", 8, true, false, {{200}}},
      {"STU", 7, true, false, {{200}}},
      {"TV", 2.5f, true, false, {{200}}},
      {"W", 0.25f, true, false, {{200}}},
      {"c:JJ", 8, false, false, {{48}}},
      {"c:LKJ", 7, false, false, {{48}}},
      {"c:KLM", 3.5f, false, false, {{48}}},
      {"c:LM", 1.5f, false, false, {{48}}},
      {"c:N", 0.25f, false, false, {{48}}},
      {"c:", 0, false, false, {{48}}},
      {"c~d.e:L", 1, false, true, {{48}, {50}, {52}, {200}}},
      {"c%d:L", 1, false, true, {{48}, {50}, {200}}},
      {"c@d:J", 4, false, true, {{48}, {50}, {200}, {200}}},  // four slots for two pieces
      {"c@d@e:M", 0.5f, false, true, {{48}, {50}, {52}}},
      {"c&d:M", 0.5f, false, true, {{48}, {50}, {200}}},  // (0.5 + 1) truncated: once
  };
  for (const auto& c : cases) {
    auto info = PTTrackData::GetNoteInfo("piano", c.token, 1);
    ASSERT_TRUE(info) << c.token;
    EXPECT_FLOAT_EQ(info->GetHeight(), c.height) << c.token;
    EXPECT_EQ(info->isMute, c.isMute) << c.token;
    EXPECT_EQ(info->isContinuous, c.isContinuous) << c.token;
    EXPECT_EQ(info->id, c.ids) << c.token;
  }
  EXPECT_FLOAT_EQ(PTTrackData::GetNoteInfo("piano", "c1:L", 2)->height, 2);
  EXPECT_FLOAT_EQ(PTTrackData::GetNoteInfo("piano", "T", 2)->height, 4);

  testing_support::LogCapture log;
  EXPECT_FALSE(PTTrackData::GetNoteInfo("piano", "c1", 1));
  EXPECT_FALSE(PTTrackData::GetNoteInfo("piano", "c1:L:M", 1));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Error:c1"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Error:c1:L:M"));
}

TEST(TrackTextTokens, NoteNamesByInstrument) {
  // Piano names without a capital start at c = 48 and gain 12 an octave, so #f2 is 48 + 24 + 6 =
  // 78; capitals take the negative octaves, with C-3 at 12. Ids of bass start from 1000, of bass2
  // from 2000 and of drums from 3000, where a plain f counts as 65. A name outside the
  // instrument's table gives 201 and a log line.
  struct Case {
    const char* instrument;
    const char* name;
    int32_t id;
    const char* log;
  } cases[] = {
      {"piano", "C-3", 12, nullptr},         {"piano", "c", 48, nullptr},
      {"piano", "c1", 60, nullptr},          {"piano", "c5", 108, nullptr},
      {"piano", "#f2", 78, nullptr},         {"piano", "B-1", 47, nullptr},
      {"piano", "#c5", 201, "Super Error Note:#c5"},  // above the table
      {"piano", "#e1", 201, "Super Error Note:#e1"},  // no e sharp
      {"piano", "c6", 201, "Super Error Note:c6"},    {"piano", "C", 201, "Super Error Note:C"},
      {"piano", "x1", 201, "Super Error Note:x1"},    {"grand bass2", "B-2", 2035, nullptr},
      {"bass2", "#d2", 2075, nullptr},       {"bass2", "e2", 201, "Super Error Bass2:e2"},
      {"bass", "E-1", 1040, nullptr},        {"bass", "B-2", 201, "Super Error Bass1:B-2"},
      {"drum", "f", 3065, nullptr},          {"drumkit", "g", 3067, nullptr},
      {"drum", "#G-1", 3044, nullptr},       {"drum", "c", 201, "Super Error Note Drum:c"},
  };
  // The instrument is matched by part of its text, as grand bass2 and drumkit show. Since bass2
  // contains bass, the longer name must win.
  for (const auto& c : cases) {
    testing_support::LogCapture log;
    EXPECT_EQ(PTTrackData::convertStringToNoteId(c.instrument, c.name), c.id) << c.instrument << " " << c.name;
    if (c.log) EXPECT_TRUE(log.Contains(c.log)) << c.log;
    else EXPECT_TRUE(log.Entries().empty()) << c.name;
  }
}

TEST(TrackTextTokens, DuetVariantAndOtherPairs) {
  Decoder duet;
  // Both alternatives share one unit of the score: two view notes stand at tick 960 and the
  // position moves from 2 to 3.
  EXPECT_EQ(duet.Token("5<c1[L],e1[L]>", 2), 3);
  ASSERT_EQ(duet.cd.trackView.size(), 2u);
  for (const auto& v : duet.cd.trackView) {
    EXPECT_EQ(v->nodeID, 202);
    EXPECT_EQ(v->duetNode, 1);
    EXPECT_EQ(v->tickAppear, 960);
    EXPECT_FLOAT_EQ(v->duration, 0.5f);
  }
  const NoteList first = duet.Sounds(0);
  EXPECT_EQ(Ids(first), (std::vector<int32_t>{60, 64}));
  EXPECT_FLOAT_EQ(first[0]->timeAppear, 1.0f);
  EXPECT_FLOAT_EQ(first[1]->timeAppear, 1.5f);  // the second alternative sounds one step later
  EXPECT_EQ(duet.Sounds(1), NoteList{duet.cd.trackView[1]});
  // Duet entries are keyed by start tick and point to the very lists filed under the two view
  // notes, so a sound added to a list later is seen from both sides.
  const PTDuetNote& cache = duet.cd.dicDuetNote->at(960);
  EXPECT_EQ(cache.location, 960);
  EXPECT_EQ(cache.note1, duet.cd.SoundsOf(duet.cd.trackView[0]));
  EXPECT_EQ(cache.note2, duet.cd.SoundsOf(duet.cd.trackView[1]));
  EXPECT_EQ(duet.cd.trackPlay.size(), 2u);

  Decoder accompaniment;
  // As accompaniment the group adds sounds but no view note, and it moves one unit although K
  // alone is worth two.
  EXPECT_EQ(accompaniment.Token("5<c1[K],e1[K]>", 0, "piano", false), 1);
  EXPECT_TRUE(accompaniment.cd.trackView.empty());
  EXPECT_EQ(accompaniment.cd.trackPlay.size(), 2u);

  testing_support::LogCapture log;
  Decoder variant;
  // A group marked 6 gives one view note with both sounds. The position moves by the K's 2 units,
  // not by 2 + 1.
  EXPECT_EQ(variant.Token("6<c1[K],e1[L]>", 0), 2);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "loai thu 6:c1:K"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "loai thu 6:e1:L"));
  ASSERT_EQ(variant.cd.trackView.size(), 1u);
  EXPECT_EQ(Ids(variant.Sounds(0)), (std::vector<int32_t>{60, 64}));

  Decoder other;
  EXPECT_EQ(other.Token("9<x>", 4), 5);
  EXPECT_TRUE(other.cd.trackView.empty());
  EXPECT_TRUE(other.cd.trackPlay.empty());
}

TEST(TrackTextTokens, DrumsRingLongerAndSoundsBeforeEveryViewNoteGoNowhere) {
  Decoder d;
  d.Token("c1[L]", 0);
  // Added as accompaniment, the drum joins c1's list at the same position. It lasts 2.5 times the
  // plain 0.5 s, which makes 1.25 s.
  d.Token("f[L]", 0, "drum", false);
  const NoteList sounds = d.Sounds(0);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_FLOAT_EQ(sounds[1]->duration, 1.25f);
  EXPECT_EQ(sounds[1]->durationInTick, 1250);

  testing_support::LogCapture log;
  Decoder early;
  early.Token("c1[L]", 2);
  // This sound starts at 0, before the first view note at 2, so no view note can take it and c1's
  // list keeps just c1.
  early.Token("e1[L]", 0, "piano", false);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "DDDDD:Super error"));
  EXPECT_EQ(early.Sounds(0).size(), 1u);
}

TEST(TrackTextDecode, LevelTimingRestsAndCoefficient) {
  auto level = Decode(Song({"U,c1[L],e1[L]"}), 0);
  ASSERT_EQ(level->noteData->size(), 2u);  // the lone rest has no sound and is taken out
  EXPECT_EQ(level->noteData, level->playbackData);
  EXPECT_EQ(level->BPM, 120);
  EXPECT_EQ(level->tickPerQuarterNote, 666);  // (500 ms x 4) / 3
  EXPECT_EQ(level->denominator, 2);
  // The rest is gone but its unit still counts, so c1 starts at 480 and not at 0.
  EXPECT_EQ((*level->noteData)[0]->tickAppear, 480);

  // At baseBeats 0.25 a unit lasts 1 s instead of 0.5 s, so the second note starts at tick 960
  // rather than 480.
  auto slow = Decode(Song({"c1[L],e1[L]"}, std::nullopt, 0.25));
  EXPECT_EQ((*slow->noteData)[0]->durationInTick, 1000);
  EXPECT_EQ((*slow->noteData)[1]->tickAppear, 960);
}

TEST(TrackTextDecode, SegmentsAlignByVariant) {
  // The second part's second segment starts with the first part's (variant 1) or at its own
  // rounded-up position (variant 3).
  const auto json = Song({"c1[K];e1[L]", "c[L];g[L]"}, std::vector<std::string>{"piano", "piano"});
  // By its own count g starts at unit 1, while c1 still lasts, and is filed there. Aligned, it
  // starts at unit 2 together with e1, so 55 moves to the other list.
  auto aligned = Decode(json, 1);
  auto own = Decode(json, 3);
  auto soundsOf = [](const LevelPtr& l, size_t k) { return Ids(*l->dicNotePlay->at((*l->noteData)[k])); };
  EXPECT_EQ(soundsOf(aligned, 0), (std::vector<int32_t>{60, 48}));
  EXPECT_EQ(soundsOf(aligned, 1), (std::vector<int32_t>{64, 55}));
  EXPECT_EQ(soundsOf(own, 0), (std::vector<int32_t>{60, 48, 55}));
  EXPECT_EQ(soundsOf(own, 1), (std::vector<int32_t>{64}));
}

TEST(TrackTextDecode, RemovesSoundlessViewNotesAndClosesGapsByVariant) {
  // The rest inside a segment is soundless and not at a segment's edge; the one ending it is.
  const auto json = Song({"c1[L],T,e1[L];g1[L],U"});
  // c1 stands at unit 0, the rest covers units 1 and 2, and e1 starts at unit 3. Variant 0 drops
  // the rest but leaves e1 at 3 * 0.5 = 1.5 s.
  auto plain = Decode(json, 0);
  ASSERT_EQ(plain->noteData->size(), 3u);
  EXPECT_FLOAT_EQ((*plain->noteData)[1]->timeAppear, 1.5f);

  auto closed = Decode(json, 1);
  ASSERT_EQ(closed->noteData->size(), 3u);
  // e1 at 1.5 s starts 1 s after c1 ends: moved back by 1 s (960 ticks), g1 with it.
  EXPECT_FLOAT_EQ((*closed->noteData)[1]->timeAppear, 0.5f);
  EXPECT_EQ((*closed->noteData)[1]->tickAppear, 480);
  EXPECT_FLOAT_EQ((*closed->noteData)[2]->timeAppear, 1.0f);
  EXPECT_EQ((*closed->noteData)[2]->tickAppear, 960);
  // The sounds move with their view note, except the note itself (moved once).
  const auto& sounds = *closed->dicNotePlay->at((*closed->noteData)[1]);
  ASSERT_EQ(sounds.size(), 1u);
  // The list of e1 holds e1 itself, so moving it again along with the sounds would give 480 - 960
  // = -480.
  EXPECT_EQ(sounds[0]->tickAppear, 480);
}

TEST(TrackTextDecode, SoundTableKeepsRemovedNotesAndSharesTheDuetSets) {
  auto level = Decode(Song({"c1[L],U,5<c1[L],e1[L]>", "g[K]"}), 0);
  const NoteList& view = *level->noteData;
  ASSERT_EQ(view.size(), 3u);  // the rest is taken out of the view track, not out of the table
  ASSERT_EQ(level->dicNotePlay->size(), 4u);
  for (const auto& [note, list] : *level->dicNotePlay)
    if (std::find(view.begin(), view.end(), note) == view.end()) EXPECT_TRUE(list->empty());
  EXPECT_EQ(Ids(*level->dicNotePlay->at(view[0])), (std::vector<int32_t>{60, 55}));
  const PTDuetNote& duet = level->dicDuetNote->at(960);
  EXPECT_EQ(duet.note1, level->dicNotePlay->at(view[1]));
  EXPECT_EQ(duet.note2, level->dicNotePlay->at(view[2]));
  EXPECT_EQ(Ids(*duet.note1), (std::vector<int32_t>{60, 64}));
}
TEST(TrackTextDecode, RefusesWhatWouldCrashAndSkipsUnreadableTokens) {
  std::string error;
  auto song = std::make_shared<SongDataModel>();
  EXPECT_FALSE(DecodeTrackText(Song({"c1[L]"}, std::nullopt, 1, 0), song, 0, &error));
  EXPECT_NE(error.find("baseBpm"), std::string::npos);
  // A given instrument list must match the scores one for one, so one too few and one too many are
  // both refused.
  EXPECT_FALSE(DecodeTrackText(Song({"c1[L]", "e1[L]"}, std::vector<std::string>{"piano"}), song, 0, &error));
  EXPECT_NE(error.find("2 scores but 1 instruments"), std::string::npos);
  EXPECT_FALSE(DecodeTrackText(Song({"c1[L]"}, std::vector<std::string>{"piano", "bass"}), song, 0, &error));
  EXPECT_FALSE(DecodeTrackText(Song({"<c1[L],e1[L]>"}), song, 0, &error));
  EXPECT_NE(error.find("begins with \"<\""), std::string::npos);

  testing_support::LogCapture log;
  auto level = Decode(Song({"c1[L],zz,e1[L]"}));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Error:zz"));
  ASSERT_EQ(level->noteData->size(), 2u);
  EXPECT_EQ((*level->noteData)[1]->tickAppear, 960);  // the unreadable token took one step
}

TEST(TrackTextJson, ReadsRecordsAndRefusesOtherText) {
  auto json = ReadTrackTextJson(R"({"baseBpm":96,"musics":[{"id":1,"baseBeats":0.25,"scores":["c1[L]"],
      "alternatives":[],"bpm":96}],"audition":{"start":[0],"end":[1.5]}})");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->baseBpm, 96);
  ASSERT_EQ(json->musics.size(), 1u);
  // A missing key stays unset, which differs from an empty list: the count is compared with the
  // scores when a list is given.
  EXPECT_FALSE(json->musics[0].instruments);
  EXPECT_EQ(json->musics[0].baseBeats, 0.25);
  EXPECT_EQ(json->audition.end, std::vector<double>{1.5});

  for (const char* bad : {"", "[]", "{\"musics\":3}", "{\"musics\":[{\"scores\":[1]}]}", "{\"baseBpm\":\"x\"}"}) {
    std::string error;
    EXPECT_FALSE(ReadTrackTextJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // A number too large for the field is held at the top of the int32 range, not refused.
  EXPECT_EQ(ReadTrackTextJson(R"({"baseBpm":1e300})")->baseBpm, INT32_MAX);
}

// A random score over every kind of token, with chapters and accompaniment parts.
PTJsonData RandomSong(std::mt19937& rng) {
  const char* tokens[] = {"c1[L]", "e1[M]", "g1[N]", "c1.e1[K]", "U", "V", "T", "c^e[L]", "d~f[M]", "a@b[J]",
                          "5<c1[L],e1[L]>", "5<g[M],a[K]>", "6<c1[M],d1[L]>", "6<e[N]>", "zz", "9<x>", "b1[LM]"};
  PTJsonData json;
  json.baseBpm = 100;
  const int chapters = 1 + static_cast<int>(rng() % 3);
  for (int c = 0; c < chapters; ++c) {
    PTChapterData chapter;
    chapter.baseBeats = rng() % 4 == 0 ? 0.25 : 1;
    const int parts = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < parts; ++p) {
      std::string score;
      const int segments = 1 + static_cast<int>(rng() % 4);
      for (int s = 0; s < segments; ++s) {
        const int count = 1 + static_cast<int>(rng() % 12);
        // Each token ends in a comma and each segment in a semicolon, so the scores also contain
        // the empty pieces such endings leave.
        for (int k = 0; k < count; ++k) score += std::string(tokens[rng() % std::size(tokens)]) + ",";
        score += ";";
      }
      chapter.scores.push_back(score);
    }
    json.musics.push_back(chapter);
  }
  return json;
}

TEST(TrackTextDecode, IndexedViewSearchGivesTheScansSoundLists) {
  platform::Log::SetStderrEnabled(false);
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const PTJsonData json = RandomSong(rng);
    for (int32_t typePI : {0, 1, 3}) {
      // Each search decodes the score anew, so the notes are different objects and are compared by
      // value, in list order.
      auto a = Decode(json, typePI, ViewNoteSearch::Indexed);
      auto b = Decode(json, typePI, ViewNoteSearch::Scan);
      ASSERT_EQ(a->noteData->size(), b->noteData->size());
      for (size_t k = 0; k < a->noteData->size(); ++k) {
        const auto la = a->dicNotePlay->at((*a->noteData)[k]);
        const auto lb = b->dicNotePlay->at((*b->noteData)[k]);
        ASSERT_EQ(la->size(), lb->size()) << "round " << round << " note " << k;
        for (size_t m = 0; m < la->size(); ++m) ASSERT_TRUE((*la)[m]->SameValues(*(*lb)[m]));
      }
    }
  }
  platform::Log::SetStderrEnabled(true);
}

}  // namespace

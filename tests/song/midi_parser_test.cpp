/*
 * Builds small MIDI files in memory and checks the notes, times and errors that MidiParser returns
 * for them. MidiTrackWriter takes events at absolute ticks, MidiFileBytes joins the tracks under a
 * tick division, and the bytes then go through Parse() when they must be accepted or ParseError()
 * when they must be refused. Parsed notes are looked up by track index and, within a track, stand
 * in the order in which they were released. A separate test covers the conversion of text bytes to
 * UTF-8.
 */
#include "song/midi/MidiParser.h"

#include <gtest/gtest.h>

#include "MidiWriter.h"
#include "song/midi/MidiText.h"
#include "song/midi/MidiFile.h"

namespace {

using Vellora::KeyRush::MidiData;
using Vellora::KeyRush::MidiParser;
using song_test::MidiFileBytes;
using song_test::MidiTrackWriter;
namespace Midi = Vellora::KeyRush::Midi;

// The null track list asks for all tracks. A failed parse is recorded but does not stop the
// caller, which still gets the data as the parser left it.
MidiData Parse(const std::vector<uint8_t>& bytes) {
  MidiData data;
  std::string error;
  EXPECT_TRUE(MidiParser::ParseNotesData(bytes, data, nullptr, &error)) << error;
  return data;
}

// A refusal must come with a message. The message is returned so that a test can look for the word
// that tells one cause from another.
std::string ParseError(const std::vector<uint8_t>& bytes) {
  MidiData data;
  std::string error;
  EXPECT_FALSE(MidiParser::ParseNotesData(bytes, data, nullptr, &error));
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(MidiParser, WithoutTempoOrSignatureUses120BeatsAndTheDivision) {
  MidiTrackWriter t;
  t.Note(480, 960, 60, 127);
  const MidiData data = Parse(MidiFileBytes(480, {t}));
  EXPECT_EQ(data.beatsPerMinute, 120);
  // The denominator is kept as the power of two that MIDI stores: 2 stands for 2^2, a quarter
  // note.
  EXPECT_EQ(data.denominator, 2);
  EXPECT_EQ(data.deltaTickPerQuarterNote, 480);
  ASSERT_EQ(data.notesData.at(0).size(), 1u);
  const auto& n = *data.notesData.at(0)[0];
  // The default tempo is 500,000 microseconds per quarter note, so a tick lasts 0.5 / 480 s. The
  // note's 480 ticks therefore come to 0.5 s, both for its start and for its length.
  const float secondsPerTick = 500000.0f / 1000000.0f / 480.0f;
  EXPECT_FLOAT_EQ(n.timeAppear, secondsPerTick * 480);
  EXPECT_FLOAT_EQ(n.duration, secondsPerTick * 480);
  EXPECT_EQ(n.nodeID, 60);
  EXPECT_EQ(n.tickAppear, 480);
  EXPECT_EQ(n.durationInTick, 480);
  EXPECT_FLOAT_EQ(n.volume, 1.0f);
  EXPECT_EQ(n.duetNode, 0);
  EXPECT_EQ(n.indexId, 0);
  EXPECT_FALSE(n.isEndLine);
}

TEST(MidiParser, BeatsPerMinuteFromTempoAndSignature) {
  struct Case {
    uint32_t tempo;
    int exponent;  // -1: no time signature
    float bpm;
    float secondsPerTick;
  } cases[] = {
      {700000, 2, 85, 0.7f / 480},     // 60,000,000 / 700,000 = 85 in integer division, not 86
      {500000, 3, 240, 0.5f / 480},    // 6/8: 2^3 x 0.25 x 120
      {500000, -1, 120, 0.5f / 480},
      {1000000, 1, 30, 1.0f / 480},
  };
  for (const auto& c : cases) {
    MidiTrackWriter t;
    if (c.exponent >= 0) t.TimeSignature(0, 6, static_cast<uint8_t>(c.exponent));
    t.Tempo(0, c.tempo).Note(480, 960, 64);
    const MidiData data = Parse(MidiFileBytes(480, {t}));
    // The rate is 2^exponent x 0.25 x (60,000,000 / tempo). For the last case that is 2 x 0.25 x
    // 60 = 30.
    EXPECT_EQ(data.beatsPerMinute, c.bpm) << c.tempo;
    EXPECT_EQ(data.denominator, c.exponent >= 0 ? c.exponent : 2);
    // Seconds per tick depend on the tempo alone. In the last case 480 ticks take 1 s, although
    // the signature halves the beats per minute.
    EXPECT_FLOAT_EQ(data.notesData.at(0)[0]->timeAppear, c.secondsPerTick * 480.0f) << c.tempo;
  }
}

TEST(MidiParser, TheFirstTempoAndSignatureOfTheFileCountWhateverTheTrack) {
  MidiTrackWriter t0, t1;
  t0.Note(0, 480, 60);
  // The tempo at tick 960 must change nothing: counting it would give 2^3 x 0.25 x 240 = 480 beats
  // per minute.
  t1.TimeSignature(0, 6, 3).Tempo(0, 1000000).Note(0, 480, 62).Tempo(960, 250000);
  const MidiData data = Parse(MidiFileBytes(480, {t0, t1}));
  EXPECT_EQ(data.beatsPerMinute, 120);  // 2^3 x 0.25 x 60
  EXPECT_EQ(data.denominator, 3);
  // Track 0 has no tempo of its own, yet its 480 ticks last 1 s by the tempo in track 1. The
  // default tempo would give 0.5 s.
  EXPECT_FLOAT_EQ(data.notesData.at(0)[0]->duration, 1.0f);
}

TEST(MidiParser, PairsNotesByPitchLastInFirstOut) {
  MidiTrackWriter t;
  // The off at tick 20 closes the note struck at 10, and the off at 30 closes the one struck at 0.
  // Pairing in order of striking would give two notes of 20 ticks instead.
  t.NoteOn(0, 60, 40).NoteOn(10, 60, 80).NoteOff(20, 60).NoteOff(30, 60);
  const auto notes = Parse(MidiFileBytes(480, {t})).notesData.at(0);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->tickAppear, 10);
  EXPECT_EQ(notes[0]->durationInTick, 10);
  EXPECT_FLOAT_EQ(notes[0]->volume, 80.0f / 127.0f);
  EXPECT_EQ(notes[1]->tickAppear, 0);
  EXPECT_EQ(notes[1]->durationInTick, 30);
}

TEST(MidiParser, ZeroLengthNotesVelocityZeroOffsAndChannelsPairing) {
  MidiTrackWriter t;
  t.NoteOn(0, 50).NoteOff(0, 50);                 // zero length
  t.NoteOn(100, 52).Event(200, {0x90, 52, 0});    // velocity-0 note-on ends it
  t.NoteOn(300, 55, 90, 0).NoteOn(310, 55, 91, 9).NoteOff(320, 55, 0).NoteOff(330, 55, 9);  // across channels
  const auto notes = Parse(MidiFileBytes(480, {t})).notesData.at(0);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0]->durationInTick, 0);
  EXPECT_EQ(notes[0]->duration, 0.0f);
  EXPECT_EQ(notes[1]->tickAppear, 100);
  EXPECT_EQ(notes[1]->durationInTick, 100);
  // The channel-0 off closes the channel-9 note struck last.
  EXPECT_EQ(notes[2]->tickAppear, 310);
  EXPECT_EQ(notes[2]->durationInTick, 10);
  // The channel-9 off at tick 330 is left with the channel-0 note, hence 30 ticks.
  EXPECT_EQ(notes[3]->tickAppear, 300);
  EXPECT_EQ(notes[3]->durationInTick, 30);
}

TEST(MidiParser, IgnoresOffsWithoutOnsAndNotesNeverReleased) {
  MidiTrackWriter t;
  // Pitch 70 is released without being struck and pitch 61 is struck without being released, so
  // only pitch 60 makes a complete note.
  t.NoteOff(0, 70).Note(10, 20, 60).NoteOn(30, 61);
  const auto notes = Parse(MidiFileBytes(480, {t})).notesData.at(0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->nodeID, 60);
}

TEST(MidiParser, RunningStatusMetaAndSysexBetweenNotes) {
  MidiTrackWriter t;
  t.Event(0, {0x90, 60, 100});
  t.Event(0, {62, 100});                               // running status
  t.Event(10, {0xF0, 0x03, 0x7E, 0x00, 0xF7});         // sysex ends running status
  // The status byte has to be written out again here, as the sysex event cancelled the running
  // one.
  t.Event(20, {0x80, 60, 0});
  t.Event(30, {62, 0});
  // A program change carries one data byte where a controller carries two. Skipping the wrong
  // number would put the parser out of step with the events that follow.
  t.Event(40, {0xB0, 7, 100}).Event(40, {0xC0, 5});    // controller and program change are skipped
  t.Event(50, {0xFF, 0x01, 0x02, 'h', 'i'});           // text meta
  const auto notes = Parse(MidiFileBytes(96, {t})).notesData.at(0);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->nodeID, 60);
  EXPECT_EQ(notes[1]->nodeID, 62);
  EXPECT_EQ(notes[1]->durationInTick, 30);
}

TEST(MidiParser, ARunningStatusGoesOnAfterAMetaEventAsSequencersWriteIt) {
  MidiTrackWriter t;
  t.Event(0, {0x90, 60, 100});
  t.Event(10, {0xFF, 0x06, 0x01, 'A'});  // a marker between the notes
  t.Event(10, {62, 100});                // still note-on: the status before the marker
  // Both offs are note-ons with velocity 0 under the same running status, so the whole track needs
  // a single 0x90.
  t.Event(20, {60, 0}).Event(30, {62, 0});
  const auto notes = Parse(MidiFileBytes(96, {t})).notesData.at(0);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1]->nodeID, 62);
  EXPECT_EQ(notes[1]->durationInTick, 20);
}

TEST(MidiText, Utf8StaysAndOtherTextIsReadAsWindows1252) {
  auto text = [](std::initializer_list<uint8_t> bytes) { return Midi::TextToUtf8(std::vector<uint8_t>(bytes)); };
  EXPECT_EQ(text({'C', 'a', 'n', 'o', 'n'}), "Canon");
  EXPECT_EQ(text({0x46, 0xC3, 0xBC, 0x72}), "F\u00fcr");                  // already UTF-8
  EXPECT_EQ(text({0x46, 0xFC, 0x72}), "F\u00fcr");                        // Latin-1
  EXPECT_EQ(text({0x80, ' ', 0x96, ' ', 0x9F}), "\u20ac \u2013 \u0178");  // the Windows-1252 range
  EXPECT_EQ(text({0xC0, 0xAF}), "\u00c0\u00af");                         // an over-long form is no UTF-8
  EXPECT_EQ(text({0xED, 0xA0, 0x80}), "\u00ed\u00a0\u20ac");            // nor is a surrogate
  EXPECT_EQ(text({0xE2, 0x82}), "\u00e2\u201a");                         // nor a cut sequence
  // Includes the bytes that Windows-1252 leaves unassigned, such as 0x81: they too must come out
  // as valid UTF-8.
  for (int b = 0; b < 256; ++b) EXPECT_TRUE(Midi::IsValidUtf8(text({static_cast<uint8_t>(b)}))) << b;
}

TEST(MidiParser, AbsoluteTicksBeyond32BitsKeepTheirLowBits) {
  // Seventeen deltas of 0x0FFFFFFF (the largest a delta can be) pass 2^32, then a note of 5 ticks.
  std::vector<uint8_t> body;
  // Each round adds a four-byte delta of 0x0FFFFFFF and an empty text event to carry it, 7 bytes
  // in all.
  for (int k = 0; k < 17; ++k) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
  body.insert(body.end(), {0x00, 0x90, 40, 100, 0x05, 0x80, 40, 0, 0x00, 0xFF, 0x2F, 0x00});
  // The header gives format 0, one track and a division of 0x01E0 = 480. The track length fits in
  // its last byte, because the body has 17 x 7 + 12 = 131 bytes; a body over 255 bytes would need
  // the byte before it as well.
  std::vector<uint8_t> raw = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                              static_cast<uint8_t>(body.size())};
  raw.insert(raw.end(), body.begin(), body.end());
  const uint64_t base = 17ull * 0x0FFFFFFFull;
  const auto notes = Parse(raw).notesData.at(0);
  ASSERT_EQ(notes.size(), 1u);
  // The base is 4,563,402,735, and less 2^32 that leaves 268,435,439.
  EXPECT_EQ(notes[0]->tickAppear, static_cast<int32_t>(static_cast<uint32_t>(base)));
  EXPECT_EQ(notes[0]->durationInTick, 5);
  // The time comes from the full tick count, about 4.75 million seconds. The wrapped tick would
  // give about 280,000.
  EXPECT_FLOAT_EQ(notes[0]->timeAppear, (0.5f / 480.0f) * static_cast<float>(base));
}

TEST(MidiParser, ReadsOnlyTheTracksAskedFor) {
  MidiTrackWriter t0, t1, t2;
  t0.Note(0, 10, 60);
  t1.Note(0, 10, 61);
  t2.Note(0, 10, 62);
  const std::vector<int32_t> only = {0, 2};
  MidiData data;
  ASSERT_TRUE(MidiParser::ParseNotesData(MidiFileBytes(480, {t0, t1, t2}), data, &only));
  // Tracks keep their index in the file, so the third track is found under 2 and not under 1.
  EXPECT_EQ(data.notesData.size(), 2u);
  EXPECT_EQ(data.notesData.at(2)[0]->nodeID, 62);
  EXPECT_FALSE(data.notesData.count(1));
}

TEST(MidiParser, ReadsTheAnnouncedTracksSkippingOtherChunksAndTrailingBytes) {
  MidiTrackWriter t0, t1;
  t0.Note(0, 10, 60);
  t1.Note(0, 10, 62);
  const auto two = MidiFileBytes(480, {t0, t1});
  auto with = [](std::vector<uint8_t> bytes, std::initializer_list<uint8_t> tail) {
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  auto announcing = [](std::vector<uint8_t> bytes, uint8_t tracks) {
    // Bytes 10 and 11 of the file hold the track count, high byte first, so this sets any count up
    // to 255.
    bytes[11] = tracks;
    return bytes;
  };
  // The header chunk takes 14 bytes: type, length and 6 bytes of content. The unknown chunk goes
  // between it and the first track.
  std::vector<uint8_t> unknownFirst(two.begin(), two.begin() + 14);
  unknownFirst.insert(unknownFirst.end(), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 0xAB, 0xCD});
  unknownFirst.insert(unknownFirst.end(), two.begin() + 14, two.end());

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t tracks;
  } cases[] = {
      {"bytes after the last track", with(two, {0x00, 0x00, 0x0A}), 2},
      {"half a chunk header after the last track", with(two, {'M', 'T', 'r'}), 2},
      {"a chunk of another type after the last track", with(two, {'X', 'F', 'I', 'H', 0, 0, 0, 0}), 2},
      {"a chunk of another type before the tracks", unknownFirst, 2},
      {"one track announced of two present", announcing(two, 1), 1},
  };
  for (const auto& c : cases) {
    const auto data = Parse(c.bytes);
    EXPECT_EQ(data.notesData.size(), c.tracks) << c.what;
    // Pitch 60 under index 0 shows that a chunk of another type does not use up a track index.
    EXPECT_EQ(data.notesData.at(0).at(0)->nodeID, 60) << c.what;
  }
  // Fewer tracks than announced is an error, whereas more than announced is accepted above and the
  // surplus left unread.
  EXPECT_NE(ParseError(announcing(two, 3)).find("announces 3 tracks"), std::string::npos);
}

TEST(MidiParser, RefusesWhatIsNotAReadableFile) {
  MidiTrackWriter good;
  good.Note(0, 10, 60);
  const auto valid = MidiFileBytes(480, {good});

  EXPECT_NE(ParseError({'R', 'I', 'F', 'F', 0, 0, 0, 6}).find("MThd"), std::string::npos);
  EXPECT_NE(ParseError(MidiFileBytes(0xE728, {good})).find("time-code"), std::string::npos);  // -25 fps, 40 ticks
  // A division of 0 would leave the length of a tick undefined.
  EXPECT_FALSE(ParseError(MidiFileBytes(0, {good})).empty());
  EXPECT_FALSE(ParseError(std::vector<uint8_t>(valid.begin(), valid.end() - 3)).empty());  // truncated chunk

  MidiTrackWriter shortTempo;
  // The event declares 2 bytes, but a tempo has 3. The signature below likewise has 2 of its 4
  // bytes.
  shortTempo.Event(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}).Note(0, 10, 60);
  EXPECT_NE(ParseError(MidiFileBytes(480, {shortTempo})).find("tempo"), std::string::npos);
  MidiTrackWriter shortSignature;
  shortSignature.Event(0, {0xFF, 0x58, 0x02, 4, 2});
  EXPECT_NE(ParseError(MidiFileBytes(480, {shortSignature})).find("signature"), std::string::npos);
  MidiTrackWriter zeroTempo;
  zeroTempo.Tempo(0, 0);
  EXPECT_FALSE(ParseError(MidiFileBytes(480, {zeroTempo})).empty());
  MidiTrackWriter hugeDenominator;
  // A factor of 2^200 is beyond the range of a float.
  hugeDenominator.TimeSignature(0, 4, 200).Tempo(0, 500000);
  EXPECT_FALSE(ParseError(MidiFileBytes(480, {hugeDenominator})).empty());
  MidiTrackWriter noStatus;
  // Data bytes at the start of a track have no earlier status to continue.
  noStatus.Event(0, {60, 100});
  EXPECT_FALSE(ParseError(MidiFileBytes(480, {noStatus})).empty());
}

}  // namespace

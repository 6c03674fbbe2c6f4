/*
 * Checks a one-line text field from key and text events to the label that shows them. Only a
 * focused field takes input; a tap or Focus gives it the focus. Edits go by whole UTF-8 characters
 * and are reported through onValueChanged, while Return reports the text through onSubmit. The
 * label shows the text with a blinking caret added, so text() and the label differ while the caret
 * is lit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Label.h"
#include "platform/ui/TextInput.h"
#include "ui_fixture.h"

using namespace platform;

class TextInputTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Node& n = MakeBox("Command", {540, 200, 0}, {1000, 120});
    label_ = &n.AddChild("Text").AddComponent<Label>();
    hint_ = &n.AddChild("Hint");
    field_ = &n.AddComponent<TextInput>();
    field_->SetTextLabel(label_);
    field_->SetPlaceholder(hint_);
    field_->onValueChanged.Add([this](const std::string& t) { changes_.push_back(t); });
    field_->onSubmit.Add([this](const std::string& t) { submits_.push_back(t); });
  }
  void Type(const std::string& utf8) {
    engine().input().PushText(utf8);
    StepFrames(1);
  }
  // The key is released again within the call, after one frame, so a single press does not start
  // the held-key repeat.
  void Press(Key key) {
    engine().input().PushKey(key, true);
    StepFrames(1);
    engine().input().PushKey(key, false);
    StepFrames(1);
  }

  TextInput* field_ = nullptr;
  Label* label_ = nullptr;
  Node* hint_ = nullptr;
  std::vector<std::string> changes_, submits_;
};

TEST_F(TextInputTest, ClickFocusesThenTypingBackspaceAndReturnEdit) {
  Type("ignored");
  EXPECT_EQ(field_->text(), "");
  EXPECT_TRUE(hint_->activeSelf());
  Tap({540, 200});
  ASSERT_TRUE(field_->isFocused());
  EXPECT_FALSE(hint_->activeSelf());
  Type("add");
  Type("diamond 5");
  EXPECT_EQ(field_->text(), "adddiamond 5");
  EXPECT_EQ(label_->text(), "adddiamond 5|");
  Press(Key::Backspace);
  EXPECT_EQ(field_->text(), "adddiamond ");
  Press(Key::Return);
  EXPECT_EQ(submits_, std::vector<std::string>{"adddiamond "});
  // One change is reported for each piece of text pushed, not for each letter, and Return adds
  // none.
  EXPECT_EQ(changes_, (std::vector<std::string>{"add", "adddiamond 5", "adddiamond "}));
  EXPECT_TRUE(field_->isFocused());  // a console keeps typing

  field_->SetKeepFocusOnSubmit(false);
  // This time the focus goes with the submit, so the caret leaves the label and the "x" below is
  // ignored.
  Press(Key::Return);
  EXPECT_FALSE(field_->isFocused());
  EXPECT_EQ(submits_.size(), 2u);
  EXPECT_EQ(label_->text(), "adddiamond ");
  Type("x");
  EXPECT_EQ(field_->text(), "adddiamond ");

  // Touching elsewhere takes the focus away.
  Tap({540, 200});
  EXPECT_TRUE(field_->isFocused());
  Tap({540, 1500});
  EXPECT_FALSE(field_->isFocused());
}

TEST_F(TextInputTest, EditsWholeCharactersKeepsTheLimitAndDropsWhatIsNotText) {
  field_->Focus();
  StepFrames(1);
  // These characters take 1, 2, 3 and 4 bytes; one Backspace must remove all the bytes of the last
  // one.
  Type("n\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");  // né€ and an emoji
  EXPECT_EQ(field_->text(), "n\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  Press(Key::Backspace);
  EXPECT_EQ(field_->text(), "n\xc3\xa9\xe2\x82\xac");
  Press(Key::Backspace);
  Press(Key::Backspace);
  EXPECT_EQ(field_->text(), "n");
  // Bad bytes are dropped one sequence at a time. The "(" after the cut \xc3 is valid itself and
  // stays, as does "ok", which leaves "n(ok".
  Type("\t\x7f\xff\xc3(\xed\xa0\x80ok\r\n");  // controls, a stray byte, a cut sequence, a surrogate
  EXPECT_EQ(field_->text(), "n(ok");
  field_->SetCharacterLimit(5);
  // The limit counts characters, not bytes: four plus é make five, though they take six bytes, and
  // "xyz" no longer fits.
  Type("\xc3\xa9xyz");
  EXPECT_EQ(field_->text(), "n(ok\xc3\xa9");
  // Lowering the limit cuts the present text at once.
  field_->SetCharacterLimit(2);
  EXPECT_EQ(field_->text(), "n(");
  field_->SetText("abcdef");
  EXPECT_EQ(field_->text(), "ab");
  field_->SetCharacterLimit(0);
  Press(Key::Backspace);
  Press(Key::Backspace);
  Press(Key::Backspace);  // on empty text: nothing, and no change reported
  EXPECT_EQ(field_->text(), "");
  EXPECT_EQ(changes_.back(), "");
  EXPECT_EQ(std::count(changes_.begin(), changes_.end(), std::string()), 1);
}

TEST_F(TextInputTest, HeldBackspaceRepeatsAndTheCaretBlinks) {
  // Long enough that the held Backspace below cannot run out of text.
  field_->SetText(std::string(40, 'a'));
  field_->Focus();
  StepFrames(1);
  EXPECT_EQ(field_->displayText().back(), '|');
  StepFrames(30);  // half a second later the caret is dark
  EXPECT_FALSE(field_->caretVisible());
  EXPECT_EQ(label_->text(), std::string(40, 'a'));
  StepFrames(30);
  EXPECT_TRUE(field_->caretVisible());

  engine().input().PushKey(Key::Backspace, true);
  // One second held gives 1 at once and about 10 or 11 repeats from 0.5 s on; the bounds allow for
  // frame rounding.
  StepFrames(60);  // one at once, then after 0.5 s one every 0.05 s
  engine().input().PushKey(Key::Backspace, false);
  // Were the key still repeating after its release, this half second would erase about ten more
  // and break the upper bound.
  StepFrames(30);
  size_t erased = 40 - field_->text().size();
  EXPECT_GE(erased, 10u);
  EXPECT_LE(erased, 12u);

  field_->SetInteractable(false);
  StepFrames(1);
  EXPECT_FALSE(field_->isFocused());
  field_->Focus();
  EXPECT_FALSE(field_->isFocused());
}

/*
 * Drives the text field without a real keyboard: text is set or typed, deleted backwards and
 * finished with return. Length and deletion count whole characters, not bytes, and the callback
 * gets the box itself to read the text from.
 */
#include <gtest/gtest.h>

#include "kit/ui/EditBox.h"
#include "tests/support/KitTestFixture.h"

using kit::ui::EditBox;

namespace {

using EditBoxTest = qmtest::KitTest;

TEST_F(EditBoxTest, TypingStopsAtTheMaximumLengthInCharacters) {
  // Typed text is cut to the room left: with a maximum of 3 and "ab" present, "cd" adds only "c".
  // A maximum of 0 means no limit. The maximum binds typing and not setText.
  struct Case {
    int maxLength;
    std::string before, typed, after;
  } cases[] = {
      {3, "", "あいうえ", "あいう"},   // three bytes each, counted as one
      {3, "ab", "cd", "abc"},
      {3, "abc", "d", "abc"},
      {8, "名前", "-_x", "名前-_x"},
      {0, "", "no limit at all", "no limit at all"},
      {2, "too long", "x", "too long"},  // set text stays as set
  };
  for (const Case& c : cases) {
    EditBox* box = EditBox::create(kit::Size(380, 50), "space1x1.png");
    box->setMaxLength(c.maxLength);
    box->setText(c.before);
    box->insertText(c.typed);
    EXPECT_EQ(box->getText(), c.after) << c.maxLength << " " << c.before << " + " << c.typed;
  }
}

TEST_F(EditBoxTest, DeletingTakesWholeCharactersAndReturnClosesWithTheCallback) {
  EditBox* box = EditBox::create(kit::Size(380, 50), "space1x1.png");
  EXPECT_EQ(box->getContentSize(), kit::Size(380, 50));
  EXPECT_EQ(box->getBackgroundImage(), "space1x1.png");
  // Mixes characters of one, two and three bytes, so deleting a single byte would leave a broken
  // character behind.
  box->insertText("aé名");
  box->deleteBackward();
  EXPECT_EQ(box->getText(), "aé");
  box->deleteBackward();
  box->deleteBackward();
  box->deleteBackward();  // nothing left
  EXPECT_EQ(box->getText(), "");

  std::string returned;
  box->setReturnType(EditBox::KeyboardReturnType::DONE);
  box->setReturnCallback([&](EditBox* b) { returned = b->getText() + "!"; });
  box->insertText("ok");
  box->pressReturn();
  EXPECT_EQ(returned, "ok!");
}

}  // namespace

/*
 * Loads a text field from a layout file through the GUI reader, checks the values it took from the
 * JSON, then changes some and checks that a clone carries them. The layout is written to the
 * temporary directory first, since the reader takes a path.
 */
#include <gtest/gtest.h>

#include "kit/ui/GUIReader.h"
#include "kit/ui/TextField.h"
#include "tests/support/KitTestFixture.h"

using kit::TextHAlignment;
using kit::TextVAlignment;
using kit::ui::TextField;

namespace {

using TextFieldTest = qmtest::KitTest;

const char* const kLayout = R"({"version": "1.0.0", "widget": {"class": "Layout", "name": "root", "size": [540, 960],
  "children": [{"class": "TextField", "name": "g_idinput_text", "size": [300, 50], "text": "12",
                "placeholder": "ID", "font": "fonts/round.ttf", "font_size": 28, "text_color": [1, 2, 3, 255]}]}})";

TEST_F(TextFieldTest, ALayoutFieldKeepsItsTextPlaceholderAndFontAndTakesCentredText) {
  qmtest::writeFile(tempDir() / "Input.ExportJson", kLayout);
  kit::ui::Widget* root =
      kit::ui::GUIReader::getInstance()->widgetFromJsonFile((tempDir() / "Input.ExportJson").string());
  ASSERT_NE(root, nullptr);
  auto* field = root->getChildByName<TextField>("g_idinput_text");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getString(), "12");
  EXPECT_EQ(field->getPlaceHolder(), "ID");
  EXPECT_EQ(field->getFontName(), "fonts/round.ttf");
  EXPECT_EQ(field->getFontSize(), 28);
  EXPECT_EQ(field->getTextColor(), kit::Color4B(1, 2, 3, 255));
  // The layout names no alignment, so these two are the field's defaults.
  EXPECT_EQ(field->getTextHorizontalAlignment(), TextHAlignment::LEFT);
  EXPECT_EQ(field->getTextVerticalAlignment(), TextVAlignment::TOP);

  field->setTextHorizontalAlignment(TextHAlignment::CENTER);
  field->setTextVerticalAlignment(TextVAlignment::CENTER);
  // The text and both alignments now differ from the file, so the copy can match only by taking
  // the field's present state, not the loaded one.
  field->setString("007");
  // A copy (a list row made from a model) types and aligns as its model.
  auto* copy = dynamic_cast<TextField*>(field->clone());
  // The cast also shows that clone, called through the field, makes a text field and not a plainer
  // widget.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getString(), "007");
  EXPECT_EQ(copy->getPlaceHolder(), "ID");
  EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::CENTER);
  EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::CENTER);
}

}  // namespace

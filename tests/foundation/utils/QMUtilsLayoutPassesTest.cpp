/*
 * Exercises the passes that walk a loaded layout and change nodes by their name or text: string
 * ids become texts, named widgets receive particle systems, named labels get shadows, and opacity
 * settings spread down a tree. Each test builds a small tree with named(), runs one pass over it
 * and checks both the nodes that must change and those that must not. The passes differ in how far
 * they reach, and much of the checking is about that. The string table loaded by the fixture must
 * be in place before the id pass runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/QMStrings.h"
#include "foundation/utils/QMUtilsLayoutPasses.h"
#include "kit/FileUtils.h"
#include "kit/Label.h"
#include "kit/ParticleSystem.h"
#include "kit/Sprite.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ListView.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextAtlas.h"
#include "tests/support/KitTestFixture.h"

namespace {

using namespace kit;

// Returns the node with its own type, so it can be created, named, attached and set up further in
// one go. With a null parent it stays unattached, and the caller has to keep it alive.
template <class T>
T* named(T* node, const std::string& name, Node* parent) {
  node->setName(name);
  if (parent) parent->addChild(node);
  return node;
}

class LayoutPassesTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The table holds the ids under the key "Japanese". It is loaded for each test because the
    // temporary folder belongs to the fixture.
    qmtest::writeFile(tempDir() / "Strings.plist", R"(<plist version="1.0"><dict><key>Japanese</key><dict>
      <key>s013</key><string>通信エラー</string><key>s020</key><string>ひみつ</string>
      <key>s5</key><string>五</string></dict></dict></plist>)");
    ASSERT_TRUE(QMStrings::loadDataFromFile((tempDir() / "Strings.plist").string()));
    root_ = RefPtr<ui::Widget>(ui::Widget::create());
  }
  // The counted reference keeps the tree alive, since the root is attached to no parent or scene.
  RefPtr<ui::Widget> root_;
};

// A text is replaced only when the whole of it is an id, so "hello s013" stays. The walk goes on
// below a button, but it ends at a plain node, which leaves the text widget under it untouched.
TEST_F(LayoutPassesTest, StringIdsAreReplacedOnlyThroughWidgets) {
  auto* button = named(ui::Button::create(), "b", root_.get());
  button->setTitleText("s013");
  auto* word = named(ui::Text::create(), "w", root_.get());
  word->setString("hello s013");
  auto* atlas = named(ui::TextAtlas::create(), "a", root_.get());
  atlas->setString("s5");
  Node* plain = named(Node::create(), "plain", root_.get());
  auto* hidden = named(ui::Text::create(), "h", plain);
  hidden->setString("s020");
  auto* nested = named(ui::Text::create(), "n", button);
  nested->setString("s020");

  qm_replaceLabelsToZDStr(root_.get());
  EXPECT_EQ(button->getTitleText(), "通信エラー");
  EXPECT_EQ(word->getString(), "hello s013");
  EXPECT_EQ(atlas->getString(), "五");
  EXPECT_EQ(hidden->getString(), "s020");  // under a plain node
  EXPECT_EQ(nested->getString(), "ひみつ");
  qm_replaceLabelsToZDStr(nullptr);
}

TEST_F(LayoutPassesTest, ParticleNamesBecomeParticleSystems) {
  qmtest::writeFile(tempDir() / "fire.plist", R"(<plist version="1.0"><dict>
    <key>maxParticles</key><integer>30</integer></dict></plist>)");
  // With the folder on the search path, the pass can find "fire.plist" from the bare name taken
  // from the widget.
  FileUtils::getInstance()->addSearchPath(tempDir().string());
  struct Case {
    // The part after "ptcl_" names the property list: "img_ptcl_fire" leads to fire.plist.
    // "ptclfire" lacks the underscore and so has no tag, while "img_ptcl_smoke" has the tag but no
    // file.
    const char* name;
    bool particle;
  } cases[] = {{"img_ptcl_fire", true}, {"ptcl_fire", true}, {"ptclfire", false}, {"img_ptcl_smoke", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<ui::Widget> outer(ui::Widget::create());
    auto* w = named(ui::ImageView::create(), c.name, outer.get());
    w->setContentSize(Size(40, 20));
    w->setScale(2);
    qm_replaceImageToParticle(outer.get());
    ParticleSystem* p = nullptr;
    // If no child is a particle system, the last cast leaves p null, so p also tells whether one
    // was found.
    for (Node* child : w->getChildren())
      if ((p = dynamic_cast<ParticleSystem*>(child))) break;
    EXPECT_EQ(p != nullptr, c.particle);
    const bool matches = std::string(c.name).find("ptcl_") != std::string::npos;
    EXPECT_EQ(w->isVirtualRendererVisible(), !matches);  // hidden even when the file is missing
    if (p) {
      // The widget measures 40 by 20 at scale 2, so (40, 20) is half of its scaled size of 80 by
      // 40; half of the unscaled size would be (20, 10).
      EXPECT_EQ(p->getPosition(), Vec2(40, 20));
      EXPECT_EQ(p->getTotalParticles(), 30);
    }
  }
}

// Unlike the string id pass, this one goes on through plain nodes, and it reaches a kit Label and
// the title inside a button as well as text widgets.
TEST_F(LayoutPassesTest, ShadowNamesGetShadowsThroughEveryKindOfChild) {
  const Color4B shadow(10, 20, 30, 200);
  auto* text = named(ui::Text::create(), "lbl_stso_a", root_.get());
  text->setColor(Color3B(1, 2, 3));
  auto* button = named(ui::Button::create(), "btn_stso_x", root_.get());
  Node* plain = named(Node::create(), "plain", root_.get());
  auto* label = named(Label::create(), "stso_l", plain);
  // The tag inside a word, or with nothing after it, is no shadow name.
  std::vector<ui::Text*> others;
  for (const char* name : {"lbl_stsox", "lblstso_a", "lbl_stso_"})
    others.push_back(named(ui::Text::create(), name, root_.get()));

  qm_addShadowAndOutlineToText(root_.get(), shadow, Size(3, -3), 2);
  EXPECT_TRUE(text->getShadow().enabled);
  EXPECT_EQ(text->getShadow().color, shadow);
  EXPECT_EQ(text->getShadow().offset, Size(3, -3));
  EXPECT_EQ(text->getShadow().blurRadius, 2);
  // The colour set on the widget before the pass must still be its text colour afterwards, with
  // full alpha.
  EXPECT_EQ(text->getTextColor(), Color4B(1, 2, 3, 255));
  EXPECT_TRUE(button->getTitleRenderer()->getShadow().enabled);
  EXPECT_TRUE(label->getShadow().enabled);
  for (ui::Text* other : others) EXPECT_FALSE(other->getShadow().enabled) << other->getName();
}

TEST_F(LayoutPassesTest, OpacityOverTrees) {
  auto* list = named(ui::ListView::create(), "list", root_.get());
  auto* item = ui::Widget::create();
  // The item enters through the list's own call and not addChild, so the cascade must reach list
  // items and the plain node beneath them too.
  list->pushBackCustomItem(item);
  Node* deep = named(Node::create(), "deep", item);
  qm_setCascadeOpacityEnabledRecursively(root_.get(), true);
  for (Node* n : {static_cast<Node*>(root_.get()), static_cast<Node*>(list), static_cast<Node*>(item), deep})
    EXPECT_TRUE(n->isCascadeOpacityEnabled());

  RefPtr<Sprite> sprite(Sprite::create());
  Sprite* child = Sprite::create();
  Sprite* grandchild = Sprite::create();
  // A plain node beside the child sprite shows that the opacity goes to sprites only; it keeps the
  // default of 255.
  Node* node = Node::create();
  sprite->addChild(child);
  sprite->addChild(node);
  child->addChild(grandchild);
  qm_setOpacityRecursive(sprite.get(), 100);
  EXPECT_EQ(sprite->getOpacity(), 100);
  EXPECT_EQ(child->getOpacity(), 100);
  EXPECT_EQ(grandchild->getOpacity(), 255);  // one level only
  EXPECT_EQ(node->getOpacity(), 255);
  qm_setOpacityRecursive(nullptr, 1);
  qm_setCascadeOpacityEnabledRecursively(nullptr, true);
}

}  // namespace

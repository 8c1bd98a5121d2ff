// The headless player's search by name keeps its answers from frame to
// frame: after any change of the tree below the node it searched it gives
// the answer a plain walk of the tree gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessErrand.h"
#include "kit/Node.h"
#include "kit/Ref.h"
#include "tests/support/KitTestFixture.h"

namespace {

// Compares a remembering search with a stateless depth-first one over a single tree that is edited
// step by step. The reference search tests a node before its children and takes children in list
// order, so "name" from the root first yields the one under panel, and from list the one under
// row1. It needs a non-null start and returns null when nothing matches.
kit::Node* walk(kit::Node* node, const std::string& name) {
  if (node->getName() == name) return node;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = walk(child, name)) return found;
  return nullptr;
}

kit::Node* named(const std::string& name) {
  kit::Node* node = kit::Node::create();
  node->setName(name);
  return node;
}

class HeadlessScreenTest : public qmtest::KitTest {};

TEST_F(HeadlessScreenTest, FindByNameGivesAPlainWalksAnswerAfterEveryChangeOfTheTree) {
  // root: panel (title, name), list (row1 (name, icon), row2 (name))
  kit::RefPtr<kit::Node> root(named("root"));
  kit::Node* panel = named("panel");
  kit::Node* list = named("list");
  kit::Node* row1 = named("row1");
  kit::Node* row2 = named("row2");
  kit::Node* icon = named("icon");
  root->addChild(panel);
  root->addChild(list);
  panel->addChild(named("title"));
  panel->addChild(named("name"));
  list->addChild(row1);
  list->addChild(row2);
  row1->addChild(named("name"));
  row1->addChild(icon);
  row2->addChild(named("name"));
  // Two steps detach list from the root, yet the loop still searches it after each; this reference
  // keeps it alive.
  kit::RefPtr<kit::Node> keepList(list);
  // The steps build on each other, so their order matters. Once row1 is emptied, nothing here
  // holds icon or the row2 moved under it, so later steps must not use either.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"a match added before the first", [&] { panel->addChild(named("name"), -1); }},
      {"the first match renamed away", [&] { panel->getChildren().front()->setName("other"); }},
      {"the first match removed", [&] { panel->removeChildByName("name"); }},
      {"a later match reordered first", [&] { list->reorderChild(row2, -1); }},
      {"a missing name given to a deep node", [&] { icon->setName("missing"); }},
      {"a missing name added deep", [&] { icon->addChild(named("late")); }},
      {"a match moved into a tree that lacked it", [&] {
         // Holds row2 between leaving list and joining icon, when no parent does.
         kit::RefPtr<kit::Node> keep(row2);
         list->removeChild(row2);
         icon->addChild(row2);
       }},
      {"the tree holding the matches taken out", [&] { root->removeChild(list); }},
      {"a change in the tree taken out", [&] { row1->removeAllChildren(); }},
      {"that tree put back", [&] { root->addChild(list, -1); }},
      {"the root's own name", [&] { root->setName("name"); }},
      {"everything removed", [&] { root->removeAllChildren(); }},
  };
  // "missing" and "late" match nothing at first, so a remembered null must also give way once a
  // node gets that name.
  const char* const names[] = {"name", "title", "row2", "missing", "late", "root"};
  for (const auto& [what, change] : changes) {
    change();
    for (const char* name : names) {
      // Compares node pointers, so a different node of the same name fails.
      EXPECT_EQ(qmapp::findByName(root.get(), name), walk(root.get(), name)) << what << ": " << name;
      // A search below the root holds its own answers.
      EXPECT_EQ(qmapp::findByName(list, name), walk(list, name)) << what << ", under the list: " << name;
    }
  }
  // Checked apart from the table because walk would dereference the null.
  EXPECT_EQ(qmapp::findByName(nullptr, "name"), nullptr);
}

}  // namespace

/*
 * Sends custom events through the dispatcher and records who heard them, in which order and with
 * what data. Listeners attached to a node are called before those with the positive fixed
 * priorities used here, and these run from low to high. Disabled listeners, those of other names
 * and those whose node has left the scene stay silent. The list of names heard is shared by all
 * callbacks and cleared between the parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Director.h"
#include "kit/EventDispatcher.h"
#include "kit/EventListener.h"
#include "kit/Node.h"
#include "tests/support/SceneTestFixture.h"

using namespace kit;

namespace {

using CustomEventTest = qmtest::SceneTest;

TEST_F(CustomEventTest, ListenersOfTheNameHearItInPriorityOrder) {
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  std::vector<std::string> heard;
  auto listen = [&](const std::string& name, const std::string& who) {
    // The name is captured by copy, because the parameter is gone by the time the event is sent;
    // the list outlives the listeners' calls and is captured by reference.
    return EventListenerCustom::create(name, [&heard, who](EventCustom* e) {
      heard.push_back(who + ":" + *static_cast<std::string*>(e->getUserData()));
    });
  };
  // Added before "early" on purpose, so the order heard must come from the priority and not from
  // the order of adding.
  d->addEventListenerWithFixedPriority(listen("done", "late"), 5);
  d->addEventListenerWithFixedPriority(listen("done", "early"), 1);
  d->addEventListenerWithFixedPriority(listen("other", "other"), 1);
  Node* node = Node::create();
  scene->addChild(node);
  d->addEventListenerWithSceneGraphPriority(listen("done", "node"), node);
  EventListenerCustom* off = listen("done", "off");
  off->setEnabled(false);
  d->addEventListenerWithFixedPriority(off, 0);

  std::string data = "x";
  EventCustom event("done");
  // The event carries a bare pointer, so the string has to live until the dispatch is over, and
  // listeners must cast it back to the same type.
  event.setUserData(&data);
  d->dispatchEvent(event);
  EXPECT_EQ(heard, (std::vector<std::string>{"node:x", "early:x", "late:x"}));

  // A node out of the scene hears nothing.
  heard.clear();
  // Holds the node while it is out of the scene, as its parent's reference goes away with the
  // removal; release below gives this one back.
  node->retain();
  node->removeFromParent();
  d->dispatchEvent(event);
  EXPECT_EQ(heard, (std::vector<std::string>{"early:x", "late:x"}));
  node->release();

  // A listener removed by an earlier one in the same event is not called.
  heard.clear();
  // Declared before the remover, which captures it by reference, and filled in afterwards. The
  // callback sees the final pointer when it runs.
  EventListenerCustom* late = nullptr;
  d->removeAllEventListeners();
  d->addEventListenerWithFixedPriority(EventListenerCustom::create("done", [&](EventCustom*) {
                                         heard.push_back("remover");
                                         d->removeEventListener(late);
                                       }),
                                       1);
  late = listen("done", "late");
  d->addEventListenerWithFixedPriority(late, 2);
  d->dispatchEvent(event);
  EXPECT_EQ(heard, (std::vector<std::string>{"remover"}));
}

}  // namespace

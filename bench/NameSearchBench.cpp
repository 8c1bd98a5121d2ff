// The headless player's search by name (qmapp::findByName) in a tree of
// 1,365 nodes (four children to a node, six levels, about the size of the
// home's layouts), for a name the tree lacks (a search of the whole tree,
// as most of the player's looks are: a message box or a window that is not
// up), beside a plain depth-first walk of the same tree. Once with the tree
// unchanged since the search before, as on most frames (the answer is kept),
// and once with a node added deep in the tree and taken out again before
// each search (both sides make the change), as on a frame that changes the
// tree: the search then walks the changed branch and passes by the trees it
// knows to lack the name.
#include <benchmark/benchmark.h>

#include <string>

#include "app/HeadlessErrand.h"
#include "bench/BenchRatios.h"
#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/Ref.h"

namespace {

constexpr int kLevels = 6;
constexpr int kFanOut = 4;
const std::string kMissing = "g_message_box";

kit::Node* plainWalk(kit::Node* node, const std::string& name) {
  if (node->getName() == name) return node;
  for (kit::Node* child : node->getChildren())
    if (kit::Node* found = plainWalk(child, name)) return found;
  return nullptr;
}

void grow(kit::Node* node, int level, int& serial, kit::Node*& deepest) {
  if (level == kLevels) {
    deepest = node;
    return;
  }
  for (int i = 0; i < kFanOut; ++i) {
    kit::Node* child = kit::Node::create();
    child->setName("g_widget_" + std::to_string(++serial));
    node->addChild(child);
    grow(child, level + 1, serial, deepest);
  }
}

struct Tree {
  kit::RefPtr<kit::Node> root;
  kit::Node* deep = nullptr;
  kit::RefPtr<kit::Node> visitor;
  Tree() {
    kit::Director::getInstance();
    root = kit::Node::create();
    int serial = 0;
    grow(root.get(), 1, serial, deep);
    visitor = kit::Node::create();
  }
  // A node added deep in the tree and taken out again.
  void change() {
    deep->addChild(visitor.get());
    deep->removeChild(visitor.get(), false);
  }
};

Tree& tree() {
  static Tree* t = new Tree;  // kept to the end: the director outlives benchmarks
  return *t;
}

void BM_FindByNameUnchanged(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(qmapp::findByName(t.root.get(), kMissing));
}

void BM_PlainWalkUnchanged(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(plainWalk(t.root.get(), kMissing));
}

void BM_FindByNameAfterAChange(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    t.change();
    benchmark::DoNotOptimize(qmapp::findByName(t.root.get(), kMissing));
  }
}

void BM_PlainWalkAfterAChange(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    t.change();
    benchmark::DoNotOptimize(plainWalk(t.root.get(), kMissing));
  }
}

}  // namespace

[[maybe_unused]] const bool kNameSearchPairs =
    qmbench::measureAgainst("BM_FindByNameUnchanged", "BM_PlainWalkUnchanged", 0.1) &&
    qmbench::measureAgainst("BM_FindByNameAfterAChange", "BM_PlainWalkAfterAChange", 0.5);

BENCHMARK(BM_FindByNameUnchanged);
BENCHMARK(BM_PlainWalkUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindByNameAfterAChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWalkAfterAChange)->Unit(benchmark::kMicrosecond);

// Adding children of mixed z-orders to a node and taking them all out again:
// 10, 100 and 1,000 children. Beside the same nodes put into a plain vector
// at their places as they come (after the ones of their z-order or a lower
// one, as the node places them) and cleared, and beside a plain vector
// sorted again after each addition (stably, by z-order then arrival: what
// the node did before it placed its children as they came). The node's cost
// per child stays flat with their number, as the first vector's does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchRatios.h"
#include "kit/Director.h"
#include "kit/Node.h"
#include "kit/Ref.h"

namespace {

constexpr int kCounts[] = {10, 100, 1000};

// Nodes of five z-orders around 0, as a layout's layers and a scene's
// overlays use; a node added without one keeps its own.
std::vector<kit::RefPtr<kit::Node>> makeNodes(int count) {
  kit::Director::getInstance();
  std::vector<kit::RefPtr<kit::Node>> nodes;
  for (int i = 0; i < count; ++i) {
    nodes.emplace_back(kit::Node::create());
    nodes.back()->setLocalZOrder(i % 5 - 2);
  }
  return nodes;
}

void addToNode(benchmark::State& state, int count) {
  const auto nodes = makeNodes(count);
  kit::RefPtr<kit::Node> root(kit::Node::create());
  for (auto _ : state) {
    for (const auto& node : nodes) root->addChild(node.get());
    benchmark::DoNotOptimize(root->getChildren().data());
    root->removeAllChildrenWithCleanup(false);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void insertInOrder(benchmark::State& state, int count) {
  const auto nodes = makeNodes(count);
  std::vector<kit::Node*> children;
  for (auto _ : state) {
    for (const auto& node : nodes) {
      const int z = node->getLocalZOrder();
      children.insert(std::upper_bound(children.begin(), children.end(), z,
                                       [](int order, const kit::Node* c) { return order < c->getLocalZOrder(); }),
                      node.get());
    }
    benchmark::DoNotOptimize(children.data());
    children.clear();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void sortEachInsert(benchmark::State& state, int count) {
  const auto nodes = makeNodes(count);
  struct Child {
    kit::Node* node;
    unsigned arrival;
  };
  std::vector<Child> children;
  unsigned arrivals = 0;
  for (auto _ : state) {
    for (const auto& node : nodes) {
      children.push_back({node.get(), ++arrivals});
      std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
        const int za = a.node->getLocalZOrder(), zb = b.node->getLocalZOrder();
        return za != zb ? za < zb : a.arrival < b.arrival;
      });
    }
    benchmark::DoNotOptimize(children.data());
    children.clear();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

std::string caseName(const char* what, int count) {
  return std::string("BM_") + what + "/" + std::to_string(count);
}

bool registerCases() {
  for (int count : kCounts) {
    const std::string node = caseName("NodeAddChildren", count);
    const std::string inOrder = caseName("VectorInsertInOrder", count);
    const std::string sorted = caseName("VectorSortEachInsert", count);
    benchmark::RegisterBenchmark(node.c_str(), [count](benchmark::State& s) { addToNode(s, count); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(inOrder.c_str(), [count](benchmark::State& s) { insertInOrder(s, count); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(sorted.c_str(), [count](benchmark::State& s) { sortEachInsert(s, count); })
        ->Unit(benchmark::kMicrosecond);
    // The node's bookkeeping (references, inherited opacity and colour, the
    // tree version) weighs on few children only.
    qmbench::measureAgainst(node.c_str(), inOrder.c_str(), count >= 100 ? 3.0 : 0);
    qmbench::measureAgainst(node.c_str(), sorted.c_str(), 0);
  }
  return true;
}

[[maybe_unused]] const bool kCases = registerCases();

}  // namespace

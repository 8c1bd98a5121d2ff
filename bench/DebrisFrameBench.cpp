// One frame of the dig's debris with 0, 100, 300 and 1,000 pieces come to
// rest: the floor and walls as the play scene sets them up, pieces with the
// collision shapes of the fixtures' shape file thrown from a cell as a break
// throws them, left to settle, then the frames measured. Pieces never collide
// with one another, only with the floor and the walls. The counter
// "frame_share" is the frame's share of a 16.7 ms frame; the case of 0
// pieces is the frame of the same scene without debris.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "kit/Director.h"
#include "kit/FileUtils.h"
#include "kit/Scene.h"
#include "kit/Sprite.h"
#include "kit/physics/PEShapeCache.h"
#include "kit/physics/PhysicsBody.h"
#include "tests/support/KitTestFixture.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr double kFrameBudget = 0.0167;
constexpr unsigned kPieceCategory = 1, kBoundaryCategory = 2;
// Long enough for every piece to land and stop bouncing.
constexpr int kSettleFrames = 6 * 60;

void addBoundary(kit::Node* scene, const kit::Vec2& at, const kit::Size& box) {
  kit::Sprite* sprite = kit::Sprite::create();
  sprite->setPosition(at);
  kit::PhysicsBody* body = kit::PhysicsBody::createBox(box, kit::PHYSICSBODY_MATERIAL_DEFAULT);
  body->setDynamic(false);
  body->setCategoryBitmask(kBoundaryCategory);
  body->setCollisionBitmask(kPieceCategory);
  sprite->setPhysicsBody(body);
  scene->addChild(sprite, 1000);
}

// A physics scene with the dig's boundaries and `pieces` pieces thrown and
// settled, running on the director.
void runSettledDebris(int pieces) {
  kit::FileUtils::getInstance()->setSearchPaths({(qmtest::fixturesDir() / "play").string()});
  kit::PEShapeCache::getInstance()->addBodysWithFile("physics01.plist");
  kit::Director* director = kit::Director::getInstance();
  kit::Scene* scene = kit::Scene::createWithPhysics();
  const float width = director->getWinSize().width;
  addBoundary(scene, kit::Vec2(width / 2, 180), kit::Size(2000, 1100));
  addBoundary(scene, kit::Vec2(-100, 0), kit::Size(200, 2000));
  addBoundary(scene, kit::Vec2(width + 100, 0), kit::Size(200, 2000));
  kit::Node* frame = kit::Node::create();
  frame->setPosition(kit::Vec2(width / 2, 800));
  scene->addChild(frame);
  director->runWithScene(scene);
  director->step(kFrame);

  std::mt19937 rng(5);
  const char* shapes[] = {"fp101_1", "fp101_3", "fp101_5"};
  for (int i = 0; i < pieces; ++i) {
    kit::Sprite* piece = kit::Sprite::create();
    piece->setTextureRect(kit::Rect(0, 0, 16, 16));
    piece->setScale(3.0f);
    frame->addChild(piece);
    kit::PhysicsBody* body = kit::PEShapeCache::getInstance()->getPhysicsBodyByName(shapes[i % 3]);
    if (!body) body = kit::PhysicsBody::createBox(kit::Size(16, 16));
    body->setRotationEnable(true);
    body->setCategoryBitmask(kPieceCategory);
    body->setCollisionBitmask(kBoundaryCategory);
    piece->setPhysicsBody(body);
    piece->setPosition(kit::Vec2(0, 45));
    body->applyImpulse(kit::Vec2(float(std::uniform_int_distribution<int>(-400, 200)(rng)),
                                 float(std::uniform_int_distribution<int>(400, 700)(rng))),
                       kit::Vec2(float(std::uniform_int_distribution<int>(-12, 12)(rng)),
                                 float(std::uniform_int_distribution<int>(-12, 12)(rng))));
    // A break throws a few pieces per frame.
    if (i % 5 == 4) director->step(kFrame);
  }
  for (int i = 0; i < kSettleFrames; ++i) director->step(kFrame);
}

void BM_DebrisFrame(benchmark::State& state) {
  runSettledDebris(static_cast<int>(state.range(0)));
  kit::Director* director = kit::Director::getInstance();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    director->step(kFrame);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0) state.counters["frame_share"] = seconds / double(state.iterations()) / kFrameBudget;
  director->reset();
  kit::PEShapeCache::getInstance()->removeAllBodys();
  kit::FileUtils::getInstance()->reset();
}

}  // namespace

BENCHMARK(BM_DebrisFrame)->Arg(0)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

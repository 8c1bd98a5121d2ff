/*
 * Builds the window-sized nodes that make up a screen, using the director's window size at the
 * moment of construction. The create functions hand out autoreleased objects, so a caller that
 * wants to keep one must retain it or add it to a parent. Later changes of the window size are not
 * followed here.
 */
#include "kit/Scene.h"

#include "kit/Director.h"
#include "kit/physics/PhysicsWorld.h"

namespace kit {

Scene::Scene() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
}

Scene* Scene::create() {
  Scene* s = new Scene();
  s->autorelease();
  return s;
}

Scene* Scene::createWithPhysics() {
  Scene* s = new Scene();
  s->initPhysicsWorld();
  s->autorelease();
  return s;
}

// The world lets go of its bodies before the children (and their bodies) go.
Scene::~Scene() = default;

// A second call keeps the existing world, so pointers to it stay valid.
void Scene::initPhysicsWorld() {
  if (!physicsWorld_) physicsWorld_ = std::make_unique<PhysicsWorld>(this);
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(getTag()) + ">"; }

Layer::Layer() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
}

bool Layer::init() { return true; }

Layer* Layer::create() {
  Layer* l = new Layer();
  l->autorelease();
  return l;
}

std::string Layer::getDescription() const { return "<Layer | tag = " + std::to_string(getTag()) + ">"; }

LayerColor* LayerColor::create(const Color4B& color) {
  Size s = Director::getInstance()->getWinSize();
  return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  LayerColor* l = new LayerColor();
  // Replaces the window size set by the Layer constructor; the colour's alpha becomes the node's
  // opacity.
  l->setContentSize(Size(width, height));
  l->setColor(Color3B(color.r, color.g, color.b));
  l->setOpacity(color.a);
  l->autorelease();
  return l;
}

}  // namespace kit

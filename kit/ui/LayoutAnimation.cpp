/*
 * Plays key-framed layout animations on a node tree, driven either by the frame scheduler or as an
 * action on a node. Both kinds of owner keep a fractional frame position and lend it to a player,
 * which moves it on by the elapsed time and writes the tweened values to the bound nodes. Binding
 * comes first: until then the player has no targets. The player points into its owner's animation
 * data, so that data must stay in place while bound. End callbacks run after the play state is
 * cleared, so they may start a new play.
 */
#include "kit/ui/LayoutAnimation.h"

#include <cmath>

#include "kit/ActionEase.h"
#include "kit/AssetReader.h"
#include "kit/Director.h"
#include "kit/EaseNames.h"
#include "kit/Scheduler.h"

namespace kit::ui {

namespace {

// Together with the animation's address this names its scheduler entry, so schedule, the
// isScheduled test and unschedule must all use the same key.
const char* const kScheduleKey = "kit.layoutAnimation";

// An empty or unknown ease name leaves the tween linear. The three elastic kinds get 0.3 as their
// first parameter, the others 2.
float eased(const std::string& ease, float t) {
  EaseKind kind;
  if (ease.empty() || !easeKindFromName(ease, kind)) return t;
  const float rate[4] = {2, 0, 0, 0};
  const float elastic[4] = {0.3f, 0, 0, 0};
  const bool isElastic = kind == EaseKind::ElasticIn || kind == EaseKind::ElasticOut || kind == EaseKind::ElasticInOut;
  return easeValue(kind, t, isElastic ? elastic : rate);
}

// The value of one property at the frame: held before the first and after
// the last key frame that sets it, tweened between two such frames.
template <class T, class Get>
std::optional<T> valueAt(const std::vector<LayoutKeyFrame>& frames, double frame, Get get) {
  const LayoutKeyFrame* before = nullptr;
  for (const LayoutKeyFrame& k : frames) {
    const auto& v = get(k);
    if (!v) continue;
    // The tolerance lets a summed frame that lands just short of a key frame count as having
    // reached it. Of several key frames with the same number the last wins, since each replaces
    // the one before.
    if (k.frame <= frame + 1e-6) {
      before = &k;
      continue;
    }
    if (!before) return *v;
    // The divisor is above zero, because this key frame lies past the tolerance and the earlier
    // one does not. With 0 at frame 0 and 100 at frame 10, frame 4 gives t = 0.4 and, without an
    // ease, the value 40.
    const float t = float((frame - before->frame) / (double(k.frame) - before->frame));
    const float e = eased(before->ease, t);
    const T a = *get(*before);
    return T(a + (*v - a) * e);
  }
  if (before) return *get(*before);
  return std::nullopt;
}

}  // namespace

// --- player ----------------------------------------------------------------------------

void LayoutAnimationPlayer::bind(Node* root, const LayoutAnimationData* data, bool offsetMoves,
                                 const std::unordered_map<int, Node*>* byTag) {
  // Targets keep the address of each timeline, so the data must outlive the binding; the nodes
  // themselves are retained. Null data leaves nothing bound.
  data_ = data;
  targets_.clear();
  if (!data) return;
  // One walk of the tree for all timelines; a lone timeline searches.
  std::unordered_map<int, Node*> own;
  if (!byTag && data->timelines.size() > 1) {
    own = widgetsByActionTag(root);
    byTag = &own;
  }
  for (const LayoutTimeline& t : data->timelines) {
    Node* node = nullptr;
    if (byTag) {
      auto it = byTag->find(t.actionTag);
      node = it == byTag->end() ? nullptr : it->second;
    } else {
      node = findByActionTag(root, t.actionTag);
    }
    if (!node) continue;
    Vec2 offset;
    // The offset is computed once, here, so a parent resized later needs a new bind. A parent of
    // 200 by 100 anchored at (0.5, 0.5) gives (100, 50).
    if (offsetMoves && node->getParent()) {
      const Node* p = node->getParent();
      offset = Vec2(p->getContentSize().width * p->getAnchorPoint().x,
                    p->getContentSize().height * p->getAnchorPoint().y);
    }
    targets_.push_back({&t, RefPtr<Node>(node), offset});
  }
}

void LayoutAnimationPlayer::apply(double frame) const {
  for (const Target& t : targets_) {
    const auto& frames = t.timeline->frames;
    Node* n = t.node.get();
    // A property that no key frame sets yields no value, and the node keeps what it had.
    if (auto p = valueAt<Vec2>(frames, frame, [](const LayoutKeyFrame& k) -> const auto& { return k.position; }))
      n->setPosition(*p + t.offset);
    if (auto s = valueAt<Vec2>(frames, frame, [](const LayoutKeyFrame& k) -> const auto& { return k.scale; }))
      n->setScale(s->x, s->y);
    if (auto r = valueAt<float>(frames, frame, [](const LayoutKeyFrame& k) -> const auto& { return k.rotation; }))
      n->setRotation(*r);
    // Some eases overshoot their end values, so the result is clamped before the cast to eight
    // bits, which would otherwise wrap.
    if (auto o = valueAt<float>(frames, frame, [](const LayoutKeyFrame& k) -> const auto& { return k.opacity; }))
      n->setOpacity(uint8_t(std::lround(std::min(255.0f, std::max(0.0f, *o)))));
    // Visibility is not tweened: the last switch reached counts, and before the first one the node
    // is left alone.
    const LayoutKeyFrame* shown = nullptr;
    for (const LayoutKeyFrame& k : frames)
      if (k.visible && k.frame <= frame + 1e-6) shown = &k;
    if (shown) n->setVisible(*shown->visible);
  }
}

bool LayoutAnimationPlayer::advance(double& frame, float dt, bool loop) const {
  if (!data_) return false;
  const double last = data_->lastFrame();
  frame += dt / data_->unitTime;
  if (frame + 1e-6 < last) {
    apply(frame);
    return false;
  }
  // Wrapping keeps the overshoot: with a last frame of 60, frame 62.5 becomes 2.5. When the last
  // frame is 0 there is nothing to wrap by, so even a looping play ends below.
  if (loop && last > 0) {
    frame = std::fmod(frame, last);
    apply(frame);
    return false;
  }
  frame = last;
  apply(last);
  return true;
}

// --- JSON layout animations ------------------------------------------------------------

LayoutAnimation* LayoutAnimation::create(Node* root, const LayoutAnimationData& data,
                                         const std::unordered_map<int, Node*>* byTag) {
  auto* a = new LayoutAnimation(root, data, byTag);
  a->autorelease();
  return a;
}

LayoutAnimation::LayoutAnimation(Node* root, const LayoutAnimationData& data,
                                 const std::unordered_map<int, Node*>* byTag)
    : root_(root), data_(data) {
  // Binds to the member copy, not to the caller's data, which need not live on.
  player_.bind(root, &data_, false, byTag);
}

// The scheduled function captures a plain this, so the entry has to go before the object does.
LayoutAnimation::~LayoutAnimation() { unschedule(); }

void LayoutAnimation::play() { play(nullptr); }

void LayoutAnimation::play(std::function<void()> onEnd) {
  // Replaces any earlier callback, also with an empty one, so a plain play() never runs a stale
  // callback.
  onEnd_ = std::move(onEnd);
  frame_ = 0;
  playing_ = true;
  paused_ = false;
  player_.apply(0);
  schedule();
}

void LayoutAnimation::stop() {
  playing_ = false;
  paused_ = false;
  unschedule();
}

void LayoutAnimation::pause() {
  if (playing_) paused_ = true;
}

// After stop this starts nothing, because playing_ stays false. A paused animation keeps its
// scheduler entry, and update just returns.
void LayoutAnimation::resume() { paused_ = false; }

void LayoutAnimation::schedule() {
  Scheduler* s = Director::getInstance()->getScheduler();
  if (s->isScheduled(kScheduleKey, this)) return;
  s->schedule([this](float dt) { update(dt); }, this, 0, false, kScheduleKey);
}

void LayoutAnimation::unschedule() {
  if (Director::exists()) Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
}

void LayoutAnimation::update(float dt) {
  if (!playing_ || paused_ || !player_.advance(frame_, dt, data_.loop)) return;
  playing_ = false;
  unschedule();
  if (onEnd_) {
    // The callback may release this animation or call play, which overwrites onEnd_. The extra
    // reference and the copied function keep both alive until the call returns.
    RefPtr<LayoutAnimation> keep(this);
    auto cb = onEnd_;
    cb();
  }
}

LayoutAnimationManager* LayoutAnimationManager::getInstance() {
  static LayoutAnimationManager* manager = new LayoutAnimationManager();
  return manager;
}

void LayoutAnimationManager::addAnimations(const std::string& file, Node* root,
                                           const std::vector<LayoutAnimationData>& animations) {
  // Only the last path component counts, so files of the same name in different folders share one
  // entry and the later one replaces the earlier.
  const std::string key = lastPathComponent(file);
  releaseActions(key);
  auto& list = files_[key];
  // The layout's widgets by action tag, found once for all its animations.
  const std::unordered_map<int, Node*> byTag = widgetsByActionTag(root);
  for (const auto& a : animations) list.emplace_back(LayoutAnimation::create(root, a, &byTag));
}

LayoutAnimation* LayoutAnimationManager::getActionByName(const std::string& file, const std::string& name) const {
  auto it = files_.find(lastPathComponent(file));
  if (it == files_.end()) return nullptr;
  for (const auto& a : it->second)
    if (a->getName() == name) return a.get();
  return nullptr;
}

void LayoutAnimationManager::releaseActions(const std::string& file) {
  auto it = files_.find(lastPathComponent(file));
  if (it == files_.end()) return;
  // Stopping comes first because someone else may still hold a reference, and the animation would
  // then go on playing after it is forgotten here.
  for (auto& a : it->second) a->stop();
  files_.erase(it);
}

void LayoutAnimationManager::releaseAllActions() {
  for (auto& [file, list] : files_)
    for (auto& a : list) a->stop();
  files_.clear();
}

// --- binary layout timelines -----------------------------------------------------------

ActionTimeline* ActionTimeline::create(const std::vector<LayoutAnimationData>& animations) {
  auto* t = new ActionTimeline(animations);
  t->autorelease();
  return t;
}

// Copies the animations only; the callback, the binding and the play state start afresh.
ActionTimeline* ActionTimeline::clone() const { return create(animations_); }

void ActionTimeline::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  playing_ = false;
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& name) const {
  for (const auto& a : animations_)
    if (a.name == name) return true;
  return false;
}

void ActionTimeline::play(const std::string& name, bool loop) {
  if (!getTarget()) return;
  for (const auto& a : animations_) {
    if (a.name != name) continue;
    // Binding anew on each play picks up the current target and tree. An unknown name never gets
    // here and leaves a running play untouched.
    player_.bind(getTarget(), &a, LoaderSettings::shared().timelineReader.qmEnableModefied);
    current_ = name;
    loop_ = loop;
    frame_ = 0;
    playing_ = true;
    paused_ = false;
    player_.apply(0);
    return;
  }
}

void ActionTimeline::step(float dt) {
  if (!playing_ || paused_ || !player_.advance(frame_, dt, loop_)) return;
  playing_ = false;
  if (onLastFrame_) {
    RefPtr<ActionTimeline> keep(this);
    auto cb = onLastFrame_;
    cb();
  }
}

}  // namespace kit::ui

/*
 * Builds kit actions from the "Action" elements of an XML document and keeps them by name. Both
 * load methods store where the document is and call reload(), which parses it and builds every
 * action through createNamedAction() and the recursive createAction(). getAction() hands out
 * clones of the kept actions. CallFunc steps look up their callback when they run, in a table
 * shared with the reader. While building, currentActionName_ and repeatRoom_ carry the context of
 * the action in progress.
 */
#include "foundation/scenario/QMKitActionReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/QMUtils.h"
#include "kit/ActionEase.h"
#include "kit/ActionGrid.h"
#include "kit/ActionInstant.h"
#include "kit/AssetReader.h"
#include "kit/EaseNames.h"
#include "kit/Log.h"

namespace {

using tinyxml2::XMLElement;

// A missing attribute reads as "", the same as an empty one, because building a std::string from
// null is undefined.
std::string attr(const XMLElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}
float f(const XMLElement* e, const char* name, float def = 0) { return qm_stofr(attr(e, name), def); }
int i(const XMLElement* e, const char* name, int def = 0) { return qm_stoir(attr(e, name), def); }
bool b(const XMLElement* e, const char* name) { return qm_stob(attr(e, name)); }

// A float truncated to an unsigned number; values outside its range wrap
// like the integer they truncate to, and NaN is 0.
uint32_t truncatedUnsigned(float v) {
  // The limit lies just below 2^63, about 9.22e18, since casting a float beyond the int64_t range
  // is undefined. Infinities and larger values also give 0. For example, -1.5 truncates to -1 and
  // wraps to 4294967295.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18f) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// The step that does nothing and takes no time.
kit::ActionInterval* noOp() { return kit::MoveBy::create(0, kit::Vec2(0, 0)); }

const XMLElement* firstChild(const XMLElement* e) { return e ? e->FirstChildElement() : nullptr; }

}  // namespace

QMKitActionReader::QMKitActionReader() : callbacks_(std::make_shared<CallbackTable>()) {}

// Actions handed out earlier may outlive the reader and still hold the callback table. Once it is
// emptied, their CallFunc steps find no entry and do nothing.
QMKitActionReader::~QMKitActionReader() {
  releaseActions();
  callbacks_->clear();
}

void QMKitActionReader::releaseActions() {
  for (auto& [name, a] : actions_) a->release();
  actions_.clear();
}

bool QMKitActionReader::loadFromXMLOfZip(const std::string& archivePath, const std::string& xmlName,
                                         const std::string& password) {
  archivePath_ = archivePath;
  xmlName_ = xmlName;
  // The password is kept in encoded form and decoded only for the read in reload(), which needs it
  // again each time.
  passwordMasked_ = qm_encodeStrByXOR(password, passwordSeed_);
  return reload();
}

bool QMKitActionReader::loadFromXML(const std::string& path) {
  archivePath_.clear();
  passwordMasked_.clear();
  xmlName_ = path;
  return reload();
}

bool QMKitActionReader::reload() {
  kit::DataFileOptions options;
  options.resolveArchivePath = false;
  options.emptyFileIsMissing = true;
  std::string text;
  if (!kit::readArchiveOrFile(archivePath_, qm_decodeStrByXOR(passwordMasked_, passwordSeed_), xmlName_, text,
                              options))
    return false;
  auto doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    kit::log("QMKitActionReader: %s: XML error %d (%s) at line %d", xmlName_.c_str(), doc->ErrorID(),
             doc->ErrorName(), doc->ErrorLineNum());
    return false;
  }
  // The old document, actions and callbacks are dropped only after the new text has parsed, so a
  // failed load leaves them usable. A successful load empties the callback table, so callbacks
  // must be set again after it.
  document_ = std::move(doc);
  releaseActions();
  callbacks_->clear();
  for (const XMLElement* e = document_->FirstChildElement("Action"); e; e = e->NextSiblingElement("Action")) {
    const char* name = e->Attribute("name");
    // Elements without a name are skipped, and the first of several with the same name wins.
    if (!name || actions_.count(name)) continue;
    currentActionName_ = name;
    repeatRoom_ = kMaxRepeatCount;
    kit::Action* action = createNamedAction(e);
    // The map owns this reference, which releaseActions() gives back.
    action->retain();
    actions_.emplace(name, action);
  }
  currentActionName_.clear();
  return true;
}

kit::Action* QMKitActionReader::createNamedAction(const XMLElement* action) {
  // An endless action cannot be a step of a sequence, so a direct RepeatForever child becomes the
  // whole action and its siblings are ignored.
  if (const XMLElement* forever = action->FirstChildElement("RepeatForever")) return createAction(forever);
  std::vector<kit::FiniteTimeAction*> steps;
  for (const XMLElement* c = action->FirstChildElement(); c; c = c->NextSiblingElement())
    steps.push_back(createFinite(c));
  if (steps.empty()) return noOp();
  return kit::Sequence::create(steps);
}

// Each caller gets its own clone, so running it leaves the kept action untouched. An unknown name
// gives null.
kit::Action* QMKitActionReader::getAction(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second->clone();
}

// An empty callback is ignored and so does not remove an earlier one. Since the lookup happens
// when the step runs, a callback may be set after getAction().
void QMKitActionReader::setCallback(const std::string& actionName, Callback callback) {
  if (!callback) return;
  (*callbacks_)[actionName] = std::move(callback);
}

// A step that can take part in sequences and spawns: anything endless
// becomes the no-op step.
kit::FiniteTimeAction* QMKitActionReader::createFinite(const XMLElement* element) {
  auto* a = dynamic_cast<kit::FiniteTimeAction*>(createAction(element));
  return a ? a : noOp();
}

kit::Action* QMKitActionReader::createAction(const XMLElement* e) {
  using namespace kit;
  if (!e) return noOp();
  const std::string n = e->Name();
  if (n == "Sequence" || n == "Spawn") {
    std::vector<FiniteTimeAction*> parts;
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) parts.push_back(createFinite(c));
    if (parts.empty()) return noOp();
    if (n == "Sequence") return Sequence::create(parts);
    return Spawn::create(parts);
  }
  if (n == "Repeat") {
    const XMLElement* c = firstChild(e);
    if (!c) return noOp();
    // Nested repeats share one budget, so their counts multiplied together stay within it. With a
    // room of 1000, n="100" leaves 1000 / 100 = 10 for the child, where n="50" is cut to 10.
    // Negative counts become 0, and the inner max avoids dividing by that.
    const unsigned room = repeatRoom_;
    const unsigned times = unsigned(std::clamp(i(e, "n", 1), 0, int(room)));
    repeatRoom_ = std::max(1u, room / std::max(1u, times));
    FiniteTimeAction* inner = createFinite(c);
    // The room is restored so that a sibling repeat starts with the same room as this one.
    repeatRoom_ = room;
    return Repeat::create(inner, times);
  }
  if (n == "RepeatForever") {
    // Only the first child counts. One that is missing or is no ActionInterval is replaced by the
    // no-op step.
    auto* inner = dynamic_cast<ActionInterval*>(firstChild(e) ? createAction(firstChild(e)) : nullptr);
    return RepeatForever::create(inner ? inner : noOp());
  }
  if (n == "ReverseTime") {
    const XMLElement* c = firstChild(e);
    if (!c) return noOp();
    return ReverseTime::create(createFinite(c));
  }
  const float d = f(e, "d");
  if (n == "MoveTo") return MoveTo::create(d, Vec2(f(e, "x"), f(e, "y")));
  if (n == "MoveBy") return MoveBy::create(d, Vec2(f(e, "x"), f(e, "y")));
  if (n == "ScaleTo") return ScaleTo::create(d, f(e, "s"));
  if (n == "ScaleBy") return ScaleBy::create(d, f(e, "s"));
  if (n == "RotateTo") return RotateTo::create(d, f(e, "r"));
  if (n == "RotateBy") return RotateBy::create(d, f(e, "r"));
  if (n == "JumpTo") return JumpTo::create(d, Vec2(f(e, "x"), f(e, "y")), f(e, "h"), i(e, "n", 1));
  if (n == "JumpBy") return JumpBy::create(d, Vec2(f(e, "x"), f(e, "y")), f(e, "h"), i(e, "n", 1));
  // Channels keep their low 8 bits instead of being clamped, so 300 becomes 44.
  if (n == "TintTo")
    return TintTo::create(d, uint8_t(i(e, "r") & 0xff), uint8_t(i(e, "g") & 0xff), uint8_t(i(e, "b") & 0xff));
  // The low 16 bits are read as a signed number, which lets negative changes through: -50 masks to
  // 65486 and converts back to -50.
  if (n == "TintBy")
    return TintBy::create(d, int16_t(uint16_t(i(e, "r") & 0xffff)), int16_t(uint16_t(i(e, "g") & 0xffff)),
                          int16_t(uint16_t(i(e, "b") & 0xffff)));
  if (n == "SkewTo") return SkewTo::create(d, f(e, "x"), f(e, "y"));
  if (n == "SkewBy") return SkewBy::create(d, f(e, "x"), f(e, "y"));
  if (n == "BezierTo" || n == "BezierBy") {
    BezierConfig c{Vec2(f(e, "endx"), f(e, "endy")), Vec2(f(e, "cx1"), f(e, "cy1")), Vec2(f(e, "cx2"), f(e, "cy2"))};
    if (n == "BezierTo") return BezierTo::create(d, c);
    return BezierBy::create(d, c);
  }
  const Size grid(f(e, "w"), f(e, "h"));
  // A negative count becomes 0 here, as the conversion to unsigned would make it huge. Twirl and
  // Liquid below wrap instead.
  if (n == "Waves")
    return Waves::create(d, grid, unsigned(std::max(0, i(e, "n"))), f(e, "a"), b(e, "hor"), b(e, "ver"));
  if (n == "Waves3D") return Waves3D::create(d, grid, unsigned(std::max(0, i(e, "n"))), f(e, "a"));
  if (n == "Twirl")
    return Twirl::create(d, grid, Vec2(f(e, "x"), f(e, "y")), truncatedUnsigned(f(e, "n")), f(e, "a"));
  if (n == "Liquid") return Liquid::create(d, grid, truncatedUnsigned(f(e, "n")), f(e, "a"));
  if (n == "Place") return Place::create(Vec2(f(e, "x"), f(e, "y")));
  if (n == "DelayTime") return DelayTime::create(d);
  if (n == "Blink") return Blink::create(d, i(e, "n"));
  if (n == "FadeIn") return FadeIn::create(d);
  if (n == "FadeOut") return FadeOut::create(d);
  // The opacity is truncated and then cut to its low byte: 127.9 gives 127 and 256 gives 0.
  if (n == "FadeTo") return FadeTo::create(d, uint8_t(truncatedUnsigned(f(e, "o")) & 0xff));
  if (n == "Show") return Show::create();
  if (n == "Hide") return Hide::create();
  if (n == "ToggleVisibility") return ToggleVisibility::create();
  if (n == "FlipX") return FlipX::create(b(e, "on"));
  if (n == "FlipY") return FlipY::create(b(e, "on"));
  if (n == "FlipX3D") return FlipX3D::create(b(e, "on") ? 1.0f : 0.0f);
  if (n == "FlipY3D") return FlipY3D::create(b(e, "on") ? 1.0f : 0.0f);
  if (n == "RemoveSelf") return RemoveSelf::create();
  // Every name starting with "Ease" goes this way, including ones createEase() does not know.
  if (n.compare(0, 4, "Ease") == 0) return createEase(e);
  if (n == "CallFunc") return createCallFunc(e);
  return noOp();
}

kit::FiniteTimeAction* QMKitActionReader::createEase(const XMLElement* e) {
  using namespace kit;
  EaseKind kind;
  auto* inner = dynamic_cast<ActionInterval*>(firstChild(e) ? createAction(firstChild(e)) : nullptr);
  // A missing or unsuitable child, or an unknown ease name, gives an eased no-op, so under an
  // unknown name the child is dropped too. Returning here also ensures that the switch reads kind
  // only after it has been set.
  if (!inner || !easeKindFromName(e->Name(), kind)) return EaseSineIn::create(noOp());
  switch (kind) {
    case EaseKind::RateIn:
    case EaseKind::RateOut:
    case EaseKind::RateInOut:
      return ActionEase::create(kind, inner, f(e, "r", 2));
    case EaseKind::ElasticIn:
    case EaseKind::ElasticOut:
    case EaseKind::ElasticInOut:
      // The elastic eases take this fixed value; no attribute changes it.
      return ActionEase::create(kind, inner, 0.3f);
    case EaseKind::Bezier:
      return ActionEase::create(kind, inner, f(e, "p0"), f(e, "p1"), f(e, "p2"), f(e, "p3"));
    default:
      return ActionEase::create(kind, inner);
  }
}

// The step captures copies of the table pointer, the action name and the event text, because it
// can run after the reader and its document are gone. All CallFunc steps of one named action reach
// the same callback, which tells them apart by the event text.
kit::FiniteTimeAction* QMKitActionReader::createCallFunc(const XMLElement* e) {
  const char* event = e->Attribute("event");
  if (!event) return noOp();
  std::shared_ptr<CallbackTable> table = callbacks_;
  std::string actionName = currentActionName_;
  std::string text = event;
  return kit::CallFunc::create([table, actionName, text] {
    auto it = table->find(actionName);
    if (it == table->end() || !it->second) return;
    Callback cb = it->second;  // the callback may replace itself
    cb(text);
  });
}

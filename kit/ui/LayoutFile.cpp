/*
 * Turns layout JSON into a node tree and into plain animation and texture lists. A document is
 * parsed first, with its nesting checked; the tree builder then creates each node, sets its common
 * fields, then those of its class, and recurses into the children. Small typed readers sit under
 * all of this and answer a missing or mistyped field with nothing or a default, so malformed
 * entries do not stop a load. Action tags set while building are what later ties animation
 * timelines to their widgets.
 */
#include "kit/ui/LayoutFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "kit/NumberCast.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckBox.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Layout.h"
#include "kit/ui/ListView.h"
#include "kit/ui/LoadingBar.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Slider.h"
#include "kit/ui/Text.h"
#include "kit/ui/TextAtlas.h"
#include "kit/ui/TextBMFont.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Widget.h"

namespace kit::ui {

namespace {

using Json = rapidjson::Value;

// Checking for an object first matters because FindMember may only be called on one. The readers
// built on this can therefore be handed any JSON value. The pointer refers into the document and
// lasts only as long as it does.
const Json* member(const Json& o, const char* key) {
  if (!o.IsObject()) return nullptr;
  auto it = o.FindMember(key);
  return it == o.MemberEnd() ? nullptr : &it->value;
}

std::string text(const Json& o, const char* key, const std::string& def = "") {
  const Json* v = member(o, key);
  // The explicit length keeps text that contains a zero character whole.
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : def;
}

// Only true JSON numbers count; a quoted "12" reads as missing.
std::optional<double> number(const Json& o, const char* key) {
  const Json* v = member(o, key);
  if (v && v->IsNumber()) return v->GetDouble();
  return std::nullopt;
}

float numberOr(const Json& o, const char* key, float def) { return float(number(o, key).value_or(def)); }

std::optional<bool> flag(const Json& o, const char* key) {
  const Json* v = member(o, key);
  if (v && v->IsBool()) return v->GetBool();
  // Numbers serve as flags too: 0 is false and anything else true.
  if (v && v->IsNumber()) return v->GetDouble() != 0;
  return std::nullopt;
}

// [a, b] pairs.
std::optional<Vec2> pair(const Json& o, const char* key) {
  const Json* v = member(o, key);
  // Extra elements after the first two are ignored, whereas quad insists on exactly four.
  if (!v || !v->IsArray() || v->Size() < 2 || !(*v)[0].IsNumber() || !(*v)[1].IsNumber())
    return std::nullopt;
  return Vec2(float((*v)[0].GetDouble()), float((*v)[1].GetDouble()));
}

// [x, y, w, h] rectangles.
std::optional<Rect> quad(const Json& o, const char* key) {
  const Json* v = member(o, key);
  if (!v || !v->IsArray() || v->Size() != 4) return std::nullopt;
  for (const Json& n : v->GetArray())
    if (!n.IsNumber()) return std::nullopt;
  return Rect(float((*v)[0].GetDouble()), float((*v)[1].GetDouble()), float((*v)[2].GetDouble()),
              float((*v)[3].GetDouble()));
}

std::optional<Color4B> colour(const Json& o, const char* key) {
  const Json* v = member(o, key);
  if (!v || !v->IsArray() || v->Size() < 3) return std::nullopt;
  auto at = [&](unsigned i, int def) {
    // Only the low eight bits are kept, so 255 stays 255 and 256 becomes 0. An element that is not
    // a number takes its default.
    return uint8_t(i < v->Size() && (*v)[i].IsNumber() ? saturatingInt((*v)[i].GetDouble()) & 0xff : def);
  };
  // Alpha may be left out: [10, 20, 30] reads as fully opaque.
  return Color4B(at(0, 0), at(1, 0), at(2, 0), at(3, 255));
}

Node* createOfClass(const std::string& cls) {
  if (cls == "Node") return Node::create();
  if (cls == "Layout" || cls == "Panel") return Layout::create();
  if (cls == "ListView") return ListView::create();
  if (cls == "ScrollView") return ScrollView::create();
  if (cls == "Button") return Button::create();
  if (cls == "Text") return Text::create();
  if (cls == "TextAtlas") return TextAtlas::create();
  if (cls == "TextBMFont") return TextBMFont::create();
  if (cls == "TextField") return TextField::create();
  if (cls == "ImageView") return ImageView::create();
  if (cls == "LoadingBar") return LoadingBar::create();
  if (cls == "CheckBox") return CheckBox::create();
  if (cls == "Slider") return Slider::create();
  // An unknown class still becomes a plain widget, so its common fields and its children are not
  // lost.
  return Widget::create();
}

void readSpecial(Node* node, const Json& o, const LayoutTreeOptions& options) {
  auto file = [&](const char* key) {
    const std::string name = text(o, key);
    // A missing name stays empty instead of turning into the bare base path, which would look like
    // a file to load.
    return name.empty() ? name : options.basePath + name;
  };
  const bool framed = text(o, "image_type") == "plist";
  // With image_type "plist" the pictures are sprite-frame names and go through unchanged;
  // otherwise they are files under the base path. The character map and the bitmap font below use
  // file directly, so they are read as files in either case.
  auto picture = [&](const char* key) { return framed ? text(o, key) : file(key); };
  if (auto* b = dynamic_cast<Button*>(node)) {
    b->loadTextures(picture("normal"), picture("pressed"), picture("disabled"));
    b->setTitleText(text(o, "title"));
    if (const Json* f = member(o, "title_font"); f && f->IsString()) b->setTitleFontName(f->GetString());
    if (auto s = number(o, "title_font_size")) b->setTitleFontSize(float(*s));
    if (auto c = colour(o, "title_color")) b->setTitleColor(Color3B(c->r, c->g, c->b));
  } else if (auto* t = dynamic_cast<Text*>(node)) {
    t->setString(text(o, "text"));
    t->setFontName(text(o, "font"));
    if (auto s = number(o, "font_size")) t->setFontSize(float(*s));
    if (auto c = colour(o, "text_color")) t->setTextColor(*c);
  } else if (auto* a = dynamic_cast<TextAtlas*>(node)) {
    a->setProperty(text(o, "text"), file("char_map"), saturatingInt(number(o, "item_width").value_or(0)),
                   saturatingInt(number(o, "item_height").value_or(0)), text(o, "start_char"));
  } else if (auto* f = dynamic_cast<TextBMFont*>(node)) {
    f->setFntFile(file("fnt"));
    f->setString(text(o, "text"));
  } else if (auto* i = dynamic_cast<ImageView*>(node)) {
    const std::string image = picture("image");
    // Without an image name nothing is loaded, but the scale-9 settings below still apply.
    if (!image.empty())
      i->loadTexture(image, framed ? ImageView::TextureResType::PLIST : ImageView::TextureResType::LOCAL);
    i->setScale9Enabled(flag(o, "scale9").value_or(false));
    if (auto r = quad(o, "cap_insets")) i->setCapInsets(*r);
  } else if (auto* bar = dynamic_cast<LoadingBar*>(node)) {
    bar->loadTexture(picture("texture"), framed ? ImageView::TextureResType::PLIST : ImageView::TextureResType::LOCAL);
    bar->setPercent(numberOr(o, "percent", 0));
    bar->setDirection(text(o, "direction") == "right" ? LoadingBar::Direction::RIGHT : LoadingBar::Direction::LEFT);
    bar->setScale9Enabled(flag(o, "scale9").value_or(false));
    if (auto r = quad(o, "cap_insets")) bar->setCapInsets(*r);
  } else if (auto* box = dynamic_cast<CheckBox*>(node)) {
    box->loadTextures(picture("background"), picture("cross"));
    box->setSelected(flag(o, "selected").value_or(false));
  } else if (auto* slider = dynamic_cast<Slider*>(node)) {
    slider->loadBarTexture(picture("bar"));
    slider->loadSlidBallTextures(picture("ball"));
    slider->loadProgressBarTexture(picture("progress"));
    slider->setPercent(saturatingInt(numberOr(o, "percent", 0)));
  }
  if (auto* field = dynamic_cast<TextField*>(node)) field->setPlaceHolder(text(o, "placeholder"));
  // Tested apart from the chain above because a ListView is also a Layout: it takes the background
  // and clipping here and its own direction and margin further down.
  if (auto* l = dynamic_cast<Layout*>(node)) {
    if (auto c = colour(o, "background_color")) {
      l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
      l->setBackGroundColor(Color3B(c->r, c->g, c->b));
    }
    if (auto op = number(o, "background_opacity")) l->setBackGroundColorOpacity(uint8_t(saturatingInt(*op) & 0xff));
    l->setBackGroundImage(picture("background_image"));
    l->setClippingEnabled(flag(o, "clipping").value_or(false));
  }
  if (auto* lv = dynamic_cast<ListView*>(node)) {
    lv->setDirection(text(o, "direction") == "horizontal" ? ListView::Direction::HORIZONTAL
                                                           : ListView::Direction::VERTICAL);
    lv->setItemsMargin(numberOr(o, "items_margin", 0));
  }
}

// Reads the parent's size and anchor point, so both must be set on the parent before its children
// are placed; build keeps that order. A node without a parent gets no offset.
void place(Node* node, const Json& o, const Node* parent, const LayoutTreeOptions& options) {
  Vec2 offset;
  Size parentSize;
  if (parent) {
    parentSize = parent->getContentSize();
    const bool panel = dynamic_cast<const Layout*>(parent) != nullptr;
    // Under a panel the offset stays zero unless the option asks for it, so positions there count
    // from the panel's lower left corner.
    if (!panel || options.offsetUnderPanels) offset = parent->getAnchorPoint();
  }
  auto percent = options.newerFormat ? pair(o, "percent_position") : std::nullopt;
  if (percent && parent) {
    // For a parent of 200 by 100 anchored at (0.5, 0.5), a percent position of [25, 50] gives
    // ((0.25 + 0.5) * 200, (0.5 + 0.5) * 100) = (150, 100).
    node->setPosition(Vec2((percent->x / 100 + offset.x) * parentSize.width,
                           (percent->y / 100 + offset.y) * parentSize.height));
  } else {
    // Plain positions are in points: with the same parent, [10, 20] gives (110, 70). A missing
    // position counts as (0, 0).
    Vec2 p = pair(o, "position").value_or(Vec2());
    node->setPosition(Vec2(p.x + offset.x * parentSize.width, p.y + offset.y * parentSize.height));
  }
}

// Recurses once per level of the tree and relies on the nesting limit of parseLayoutDocument to
// bound the depth. The parent is used only for placing; attaching the node is left to the caller.
Node* build(const Json& o, const Node* parent, const LayoutTreeOptions& options) {
  if (!o.IsObject()) return nullptr;
  const std::string cls = text(o, "class", "Widget");
  Node* node = nullptr;
  if (cls == "ProjectNode") {
    node = options.loadNested ? options.loadNested(text(o, "file")) : nullptr;
    // A nested layout that is not available becomes an empty node, so the name, position and
    // children given here still have a node to go to.
    if (!node) node = Node::create();
  } else {
    node = createOfClass(cls);
  }
  node->setName(text(o, "name"));
  // Most fields are set only when present, so a new node keeps its class defaults and a nested
  // layout keeps the values its own file gave it.
  if (auto tag = number(o, "tag")) node->setTag(saturatingInt(*tag));
  if (auto a = pair(o, "anchor")) node->setAnchorPoint(*a);
  // Comes before place and before the children, whose positions are computed from this size.
  if (auto s = pair(o, "size")) node->setContentSize(Size(s->x, s->y));
  place(node, o, parent, options);
  if (auto v = flag(o, "visible")) node->setVisible(*v);
  if (auto z = number(o, "z_order")) node->setLocalZOrder(saturatingInt(*z));
  if (auto s = pair(o, "scale")) node->setScale(s->x, s->y);
  if (auto r = number(o, "rotation")) node->setRotation(float(*r));
  if (auto op = number(o, "opacity")) node->setOpacity(uint8_t(saturatingInt(*op) & 0xff));
  if (auto c = colour(o, "color")) node->setColor(Color3B(c->r, c->g, c->b));
  if (auto* w = dynamic_cast<Widget*>(node)) {
    if (auto t = number(o, "action_tag")) w->setActionTag(saturatingInt(*t));
    if (options.newerFormat) w->setCustomProperty(text(o, "custom_property"));
    if (auto f = flag(o, "flip_x")) w->setFlippedX(*f);
    if (auto f = flag(o, "flip_y")) w->setFlippedY(*f);
    if (auto t = flag(o, "touch_enabled")) w->setTouchEnabled(*t);
  }
  readSpecial(node, o, options);

  auto* list = dynamic_cast<ListView*>(node);
  if (list) {
    if (const Json* model = member(o, "item_model")) {
      // The model is built like a child but not added to the tree; the list keeps it for cloning.
      // A model that is no Widget is dropped.
      if (auto* m = dynamic_cast<Widget*>(build(*model, node, options))) list->setItemModel(m);
    }
  }
  if (const Json* children = member(o, "children"); children && children->IsArray()) {
    for (const Json& c : children->GetArray()) {
      Node* child = build(c, node, options);
      if (!child) continue;
      auto* item = dynamic_cast<Widget*>(child);
      // Widgets in a list become items, and the list then overrides the position place gave them.
      // Other nodes are added as ordinary children and keep theirs.
      if (list && item) {
        list->pushBackCustomItem(item);
      } else {
        node->addChild(child, child->getLocalZOrder());
      }
    }
  }
  return node;
}

}  // namespace

int LayoutAnimationData::lastFrame() const {
  // Starting from 0 means that an animation without key frames ends at frame 0.
  int last = 0;
  for (const auto& t : timelines)
    for (const auto& f : t.frames) last = std::max(last, f.frame);
  return last;
}

bool parseLayoutDocument(const char* text, size_t size, rapidjson::Document& doc) {
  // The parser and the tree builder recurse per level: measure first.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that a \" does not end the string. Brackets inside strings
      // do not count towards the depth.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Depth 512 still passes and the 513th open bracket is refused, before the recursive parser
      // sees the text.
      if (++depth > kMaxLayoutNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  doc.Parse(text, size);
  // Valid JSON with another root, such as an array, is refused too.
  return !doc.HasParseError() && doc.IsObject();
}

Node* buildLayoutNode(const rapidjson::Value& widget, const LayoutTreeOptions& options) {
  return build(widget, nullptr, options);
}

std::vector<LayoutAnimationData> readLayoutAnimations(const rapidjson::Value& document) {
  std::vector<LayoutAnimationData> out;
  const Json* list = member(document, "animations");
  if (!list || !list->IsArray()) return out;
  for (const Json& a : list->GetArray()) {
    LayoutAnimationData data;
    data.name = text(a, "name");
    // Without a unit time an animation runs at 60 frames per second.
    data.unitTime = numberOr(a, "unit_time", 1.0f / 60.0f);
    data.loop = flag(a, "loop").value_or(false);
    if (const Json* tls = member(a, "timelines"); tls && tls->IsArray()) {
      for (const Json& t : tls->GetArray()) {
        LayoutTimeline tl;
        tl.actionTag = saturatingInt(number(t, "action_tag").value_or(0));
        if (const Json* frames = member(t, "frames"); frames && frames->IsArray()) {
          for (const Json& f : frames->GetArray()) {
            LayoutKeyFrame k;
            // A key frame without a number counts as frame 0.
            k.frame = saturatingInt(number(f, "frame").value_or(0));
            k.position = pair(f, "position");
            k.scale = pair(f, "scale");
            if (auto r = number(f, "rotation")) k.rotation = float(*r);
            if (auto o = number(f, "opacity")) k.opacity = float(*o);
            k.visible = flag(f, "visible");
            k.ease = text(f, "ease");
            tl.frames.push_back(std::move(k));
          }
        }
        // The player stops at the first key frame past the current one, so the order has to be
        // ascending. A stable sort keeps the file order among equal frames, which decides that the
        // last of them wins.
        std::stable_sort(tl.frames.begin(), tl.frames.end(),
                         [](const LayoutKeyFrame& x, const LayoutKeyFrame& y) { return x.frame < y.frame; });
        data.timelines.push_back(std::move(tl));
      }
    }
    out.push_back(std::move(data));
  }
  return out;
}

std::vector<std::string> readLayoutTextures(const rapidjson::Value& document) {
  std::vector<std::string> out;
  const Json* list = member(document, "textures");
  if (!list || !list->IsArray()) return out;
  for (const Json& t : list->GetArray())
    if (t.IsString()) out.emplace_back(t.GetString(), t.GetStringLength());
  return out;
}

int layoutVersionNumber(const std::string& version) {
  const int64_t weights[3] = {1000, 100, 1};
  int64_t total = 0;
  size_t start = 0;
  // Parts after the third are ignored. After a trailing dot, as in "1.", start equals the size,
  // where substr is still valid and gives an empty part worth 0.
  for (int part = 0; part < 3 && start <= version.size(); ++part) {
    size_t dot = version.find('.', start);
    std::string piece = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Parts too large for an int count as its nearest end, and so does the total.
    const long long value = std::strtoll(piece.c_str(), nullptr, 10);
    // Clamping each part before weighting keeps the sum well inside 64 bits. For "1.2.3" the parts
    // add up to 1000 + 200 + 3 = 1203.
    total += std::clamp<long long>(value, INT_MIN, INT_MAX) * weights[part];
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return int(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}

Node* findByActionTag(Node* root, int actionTag) {
  if (!root) return nullptr;
  // Only widgets have action tags, but plain nodes are still searched through for widgets below
  // them.
  if (auto* w = dynamic_cast<Widget*>(root); w && w->getActionTag() == actionTag) return root;
  for (Node* c : root->getChildren())
    if (Node* found = findByActionTag(c, actionTag)) return found;
  return nullptr;
}

namespace {

// In the order findByActionTag searches: a node before its children, the
// children in order; the first widget of a tag is the one kept.
void collectByActionTag(Node* node, std::unordered_map<int, Node*>& found) {
  if (auto* w = dynamic_cast<Widget*>(node)) found.emplace(w->getActionTag(), node);
  for (Node* c : node->getChildren()) collectByActionTag(c, found);
}

}  // namespace

// The map holds plain pointers and does not keep the nodes alive, so use it while the tree is
// unchanged. A null root gives an empty map.
std::unordered_map<int, Node*> widgetsByActionTag(Node* root) {
  std::unordered_map<int, Node*> found;
  if (root) collectByActionTag(root, found);
  return found;
}

}  // namespace kit::ui

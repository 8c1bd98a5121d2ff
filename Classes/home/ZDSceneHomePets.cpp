// The pets of the party sets wandering on the home page: each waits a few
// seconds, walks for three seconds in a random direction inside the frame,
// faces the way it walks and is drawn in front of the pets above it; a pet
// that can still grow and has feedings waiting shows a blinking hunger icon,
// and a tap on a pet opens its detail.
#include <algorithm>
#include <random>
#include <set>

#include "ZDGameCommon.h"
#include "data/ZDDataHelperPet.h"
#include "data/ZDMstPet.h"
#include "data/ZDUserData.h"
#include "foundation/QMUtils.h"
#include "foundation/services/QMCSVData.h"
#include "home/ZDSceneHome.h"
#include "kit/ActionInstant.h"
#include "kit/ActionInterval.h"
#include "kit/Sprite.h"
#include "kit/armature/Armature.h"
#include "kit/armature/ArmatureDataManager.h"
#include "kit/ui/ImageView.h"
#include "shell/ZDSceneHelperResources.h"
#include "shell/ZDSceneHelperWidgets.h"

namespace {

// Joined with the pet's id as the node's name. The hunger icons read the id back out of that name,
// so both places must use the same prefix.
const char* const kPetNodePrefix = "userPetId_";

// A uniform integer of [low, high], both included.
int randomInt(int low, int high) {
  // Seeded once at the first call and kept from then on, so later calls continue one sequence.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(low, high)(generator);
}

// Any size other than S or L, an empty one included, gets the medium shadow, so a pet missing from
// the table still has a picture.
std::string shadowPicture(const std::string& size) {
  if (size == "S" || size == "s") return "img_shadow_pet_s.png";
  if (size == "L" || size == "l") return "img_shadow_pet_l.png";
  return "img_shadow_pet_m.png";
}

kit::ui::ImageView* hungerIcon(const std::string& name, const std::string& picture, const kit::Size& pet, int wait) {
  auto* icon = kit::ui::ImageView::create(picture, kit::ui::ImageView::TextureResType::PLIST);
  icon->setName(name);
  // The pet is drawn at half size, and so is this offset: for a picture of 200 by 160 the icon
  // sits at x -25, y 80, slightly left and at the top of the drawn pet.
  icon->setPosition(kit::Vec2(-0.25f * pet.width * 0.5f, pet.height * 0.5f));
  icon->setOpacity(0);
  // One round lasts 1.6 seconds plus a tenth for each step of `wait`, so 5 gives 2.1. The icon
  // starts at opacity 0 and fades in after the first delay.
  icon->runAction(kit::RepeatForever::create(kit::Sequence::create(
      kit::DelayTime::create(wait / 10.0f + 0.2f), kit::FadeIn::create(0.2f), kit::ScaleTo::create(0.5f, 1.3f),
      kit::ScaleTo::create(0.5f, 1.0f), kit::FadeOut::create(0.2f))));
  return icon;
}

}  // namespace

// Rebuilds the frame from nothing: old nodes and their tap entries go, then each pet gets its
// node, icons and tap area and starts its walk.
void ZDSceneHome::drawHomePets() {
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_home_pet_frame");
  if (!frame) return;
  frame->removeAllChildren();
  // The entries hold bare pointers to tap areas that were just removed with the frame's children,
  // so they have to go before the next tap is dispatched. erase returns the following entry, which
  // keeps the loop valid while it deletes.
  for (auto entry = tapHandlers.begin(); entry != tapHandlers.end();) {
    entry = qm_startsWith("pet_", entry->first) ? tapHandlers.erase(entry) : std::next(entry);
  }
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  const kit::Size size = frame->getContentSize();

  // A pet may stand in several party sets. Collecting the ids in a set puts it on the ground only
  // once.
  std::set<std::string> ids;
  for (int set = 0; set < ZDGameCommon::MAX_NUM_PET_SET; ++set)
    for (const std::string& id : user->getPetSetIds(set))
      if (!id.empty()) ids.insert(id);

  kit::armature::ArmatureDataManager::getInstance()->addArmatureFileInfo("Anim_Pet.ExportJson");
  const QMCSVData* pets = mstPet ? mstPet->getData() : nullptr;
  for (const std::string& id : ids) {
    const std::string petId = user->getPetIdFromUserPetId(id);
    auto column = [pets, &petId](const char* name) { return pets ? pets->getVal(petId, name) : std::string(); };

    kit::Node* node = kit::Node::create();
    node->setName(kPetNodePrefix + id);
    auto* shadow =
        kit::ui::ImageView::create(shadowPicture(column("サイズ")), kit::ui::ImageView::TextureResType::PLIST);
    shadow->setName("shadow");
    node->addChild(shadow);

    // Stays at zero when the picture can't be loaded. The pet then has an empty tap area, and its
    // icons sit at the node's origin.
    kit::Size picture;
    kit::armature::Armature* armature = kit::armature::Armature::create("Anim_Pet");
    if (armature) {
      armature->setName("Armature");
      armature->setAnchorPoint(kit::Vec2(0.5f, 0));
      kit::Sprite* sprite = kit::Sprite::create(zdsh_getImgNamePetThumb(petId, "normal"));
      if (sprite) {
        qm_changeBoneDisplay(armature->getBone("petdummy"), sprite);
        picture = sprite->getContentSize();
      }
      armature->setPosition(qm_getNodeLocalCenterPt(shadow) +
                            kit::Vec2(static_cast<float>(qm_stoir(column("offset_x"), 0)),
                                      static_cast<float>(qm_stoir(column("offset_y"), 0))));
      armature->setScale(0.5f);
      shadow->addChild(armature);
    }
    std::string movement = column("モーション");
    if (movement.empty()) movement = "pet_move1";

    node->setPosition(kit::Vec2(static_cast<float>(randomInt(0, static_cast<int>(size.width))),
                                static_cast<float>(randomInt(0, static_cast<int>(size.height)))));
    // Lower on the screen means nearer: a pet at y 40 gets order -40 and covers one at y 120 with
    // -120.
    node->setLocalZOrder(-static_cast<int>(node->getPositionY()));

    kit::ui::Widget* tapArea = kit::ui::Widget::create();
    tapArea->setAnchorPoint(kit::Vec2(0.5f, 0));
    // Half the picture's size, to match the armature's scale of 0.5 set above.
    tapArea->setContentSize(kit::Size(picture.width * 0.5f, picture.height * 0.5f));
    tapArea->setPosition(kit::Vec2(0, 0));
    node->addChild(tapArea);

    // Drawn per pet so that the icons don't all blink together. Both icons of one pet share it, as
    // no more than one of them is visible at a time.
    const int wait = randomInt(0, 10);
    node->addChild(hungerIcon("hunger10", "img_ic_hunger_01.png", picture, wait));
    node->addChild(hungerIcon("hunger9", "img_ic_hunger_02.png", picture, wait));

    // The height changes during a walk, so the drawing order is renewed every 0.1 seconds.
    node->schedule([node](float) { node->setLocalZOrder(-static_cast<int>(node->getPositionY())); }, 0.1f,
                   "scheduler");
    setHangOutIn(node, movement, kit::Rect(0, 0, size.width, size.height));
    frame->addChild(node);

    const std::string handler = "pet_" + id;
    if (!tapHandlers.count(handler)) {
      tapHandlers[handler] = {tapArea, [this, id] {
                                zdsh_playSE("SE_001");
                                showPetDetail(
                                    id, "normal", [this] { qm_safeSetVisible(page("ホーム"), false); },
                                    [this] { qm_safeSetVisible(page("ホーム"), true); }, nullptr);
                              }};
    }
  }
  // Comes last because it looks for the finished nodes by name and decides which of their icons
  // may be seen.
  drawHomePetsHungerIcon();
}

// Plans one round, waiting, walking and stopping, and its last step plans the next, so the pet
// wanders on without end. Each new round starts from a callback of the running sequence with fresh
// random values.
void ZDSceneHome::setHangOutIn(kit::Node* node, const std::string& movement, const kit::Rect& area) {
  const int dx = randomInt(-300, 300);
  const int dy = randomInt(-200, 200);
  const kit::Vec2 at = node->getPosition();
  // The step is cut at the frame's edge: from x 100 a step of -250 would reach -150 and becomes 0.
  // The walk still takes three seconds, so a shortened one is slower.
  const kit::Vec2 target(std::clamp(at.x + dx, area.origin.x, area.origin.x + area.size.width),
                         std::clamp(at.y + dy, area.origin.y, area.origin.y + area.size.height));
  const int wait = randomInt(1, 10);
  // Looked up anew at each use, through the shadow that carries it. It gives null when the
  // armature could not be created.
  auto armature = [node]() -> kit::armature::Armature* {
    kit::Node* shadow = node->getChildByName("shadow");
    return shadow ? dynamic_cast<kit::armature::Armature*>(shadow->getChildByName("Armature")) : nullptr;
  };
  node->runAction(kit::Sequence::create(
      kit::DelayTime::create(static_cast<float>(wait)), kit::CallFunc::create([node, movement, dx, armature] {
        qm_armSafePlay(armature(), movement, nullptr);
        if (kit::Node* shadow = node->getChildByName("shadow")) {
          // Taking the absolute value first makes the result independent of the way the pet faced
          // before. A step to the right mirrors the shadow and the pet on it, while the icons hang
          // on the node and keep their side.
          const float scale = std::abs(shadow->getScaleX());
          shadow->setScaleX(dx <= 0 ? scale : -scale);
        }
      }),
      kit::MoveTo::create(3.0f, target), kit::CallFunc::create([this, node, movement, area, armature] {
        qm_armSafeStop(armature());
        setHangOutIn(node, movement, area);
      })));
}

// Needs only the nodes already in the frame, so it can refresh the icons without rebuilding the
// pets or interrupting their walks.
void ZDSceneHome::drawHomePetsHungerIcon() {
  kit::ui::Widget* frame = zdsh_widget(widgetNameMap, "g_home_pet_frame");
  ZDUserData* user = ZDUserData::getInstance();
  if (!frame || !user) return;
  for (kit::Node* node : frame->getChildren()) {
    if (!qm_startsWith(kPetNodePrefix, node->getName())) continue;
    const std::string id = node->getName().substr(std::string(kPetNodePrefix).size());
    const bool grows = zddh_getPetLv(user->getPetExp(id)) < user->getPetMaxLv(id);
    const int feeds = user->getPetNumFeed(id);
    // Full feedings show the first icon, at least one but fewer than the maximum the second. With
    // none left, or at the pet's highest level, both stay hidden.
    qm_safeSetVisible(node->getChildByName("hunger10"), grows && feeds == ZDGameCommon::MAX_NUM_FEED);
    qm_safeSetVisible(node->getChildByName("hunger9"), grows && feeds > 0 && feeds < ZDGameCommon::MAX_NUM_FEED);
  }
}

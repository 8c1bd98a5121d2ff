/*
 * Runs the exchanges that change the player's crystal count, keeping the shared ZDUserData in step
 * with the server's answers. Both sequences first go through settlePending, which registers the
 * player or resends one stored spending and then restarts the sequence from its beginning, so
 * several passes may precede the real request. zdsh_diaDecSequence then sends two requests, a
 * check and the change itself, and writes the spending to the user data in between. Changes to the
 * user data are saved without asking the scene token, which guards only what is shown and the
 * caller's onDone.
 */
#include "shell/ZDServerCrystals.h"

#include <algorithm>

#include "data/ZDUserData.h"
#include "foundation/services/QMDebugConfig.h"
#include "foundation/QMUtils.h"
#include "shell/ZDServerListRequests.h"
#include "shell/ZDServerReactions.h"

namespace {

using Restart = std::function<void()>;

void save(ZDUserData* user) { user->saveInBackground([] {}); }

// Registration and stored spendings come before any crystal call. True when
// one of them was started: `restart` then runs the calling sequence again
// after its success, and a failure ends the sequence with a box.
bool settlePending(const WidgetNameMap& widgets, const zdsh_SceneToken& scene, Restart restart) {
  ZDUserData* user = ZDUserData::getInstance();
  if (user->getUserIdentifier().empty()) {
    zdsh_doUserRegistration("", [widgets, scene, restart](bool ok, ZDGameCommon::ERROR_CODE, std::string first,
                                                          std::string second) {
      if (ok) {
        // Number and identifier are saved before the scene is tested: the server has already
        // created the player, and dropping them would lead to a second registration at the next
        // crystal call.
        ZDUserData* user = ZDUserData::getInstance();
        user->setUserNumber(first);
        user->setUserIdentifier(second);
        save(user);
        if (scene.alive()) restart();
        return;
      }
      zdsh_serverHideConnecting(widgets, scene);
      zdsh_serverShowMessage(widgets, scene, "s013", nullptr);
    });
    return true;
  }
  // One spending is sent per pass. With two stored, the sequence is restarted twice, and the third
  // pass finds nothing left, returns false and lets the caller go on.
  if (!user->getUncommits().empty()) {
    zdsh_doUncommits(widgets, [widgets, scene, restart](bool ok) {
      if (!scene.alive()) return;
      if (ok) {
        restart();
        return;
      }
      zdsh_serverHideConnecting(widgets, scene);
      zdsh_serverShowMessage(widgets, scene, "s013", nullptr);
    });
    return true;
  }
  return false;
}

// The instance is asked for only once it exists, so this test does not create the debug
// configuration.
bool debugSkipsServer() {
  return QMDebugConfig::isCreated() && QMDebugConfig::getInstance()->getBool("クリスタル消費時にサーバと通信しない");
}

}  // namespace

std::string zdsh_newChangeStamp() {
  static int64_t lastIssued = 0;
  // Two stamps asked for at the same time value still differ. With time 1000 and lastIssued 1000
  // the stamp is 1001; if a stored spending carries 1005, the loop raises it to 1006.
  int64_t stamp = std::max<int64_t>(qm_getTimestamp(), lastIssued + 1);
  if (ZDUserData* user = ZDUserData::getInstance()) {
    for (const auto& entry : user->getUncommits()) stamp = std::max(stamp, qm_stoi64r(entry.first, 0) + 1);
  }
  lastIssued = stamp;
  return qm_i64tos(stamp);
}

void zdsh_diaDecSequence(const WidgetNameMap& widgets, int n, std::function<void()> onDone,
                         const zdsh_SceneToken& scene, std::function<void()> onSpent) {
  ZDUserData* user = ZDUserData::getInstance();
  if (!user) return;
  if (debugSkipsServer()) {
    user->setDia(user->getDia() - n);
    save(user);
    if (onSpent) onSpent();
    if (scene.alive() && onDone) onDone();
    return;
  }
  zdsh_serverShowConnecting(widgets, scene);
  if (settlePending(widgets, scene, [widgets, n, onDone, scene, onSpent] {
        zdsh_diaDecSequence(widgets, n, onDone, scene, onSpent);
      }))
    return;

  zdsh_doDiaDecHttpRequest("checkonly", n, "", [widgets, n, onDone, scene, onSpent](
                                                   bool ok, ZDGameCommon::ERROR_CODE code, std::string message,
                                                   int dia) {
    ZDUserData* user = ZDUserData::getInstance();
    // A count of -1 means that the answer brought none. A refusal does bring one, so the local
    // count is corrected even when the spending ends here.
    if (dia >= 0) {
      user->setDia(dia);
      save(user);
    }
    if (!ok) {
      zdsh_serverHideConnecting(widgets, scene);
      if (code == ZDGameCommon::ERROR_CODE_MAINTENANCE) {
        zdsh_serverShowMaintenance(widgets, scene, message, nullptr);
      } else {
        zdsh_serverShowMessage(widgets, scene, "s013", nullptr);
      }
      return;
    }
    // The check must echo the amount asked for. With n = 5, the answer [0,12,5,120] passes: the
    // message is "5" and the count is 120. Any other message ends the sequence before something is
    // stored.
    if (message != qm_itos(n)) {
      zdsh_serverShowMessage(widgets, scene, "s014", nullptr);
      zdsh_serverHideConnecting(widgets, scene);
      return;
    }
    // Stored before it is carried out: a lost answer or a closed app never
    // loses the spending, and the stamp lets the server take it once.
    const std::string ts = zdsh_newChangeStamp();
    user->addUncommit(ts, n);
    user->updateConnectionSequence();
    save(user);
    zdsh_doDiaDecHttpRequest("modefy", n, ts, [widgets, onDone, scene, onSpent, ts](
                                                  bool ok, ZDGameCommon::ERROR_CODE, std::string, int dia) {
      ZDUserData* user = ZDUserData::getInstance();
      // Only a confirmed change clears the stored entry and takes over the new count. After a
      // failure both stay as they are, onSpent and onDone still run, and settlePending resends the
      // entry before the next crystal call.
      if (ok) {
        user->removeUncommit(ts);
        user->setDia(dia);
        user->updateConnectionSequence();
        save(user);
      }
      zdsh_serverHideConnecting(widgets, scene);
      if (onSpent) onSpent();
      if (scene.alive() && onDone) onDone();
    });
  });
}

void zdsh_diaIncSequence(const WidgetNameMap& widgets, const std::string& presentId, std::function<void()> onDone,
                         const zdsh_SceneToken& scene) {
  if (!ZDUserData::getInstance()) return;
  zdsh_serverShowConnecting(widgets, scene);
  if (settlePending(widgets, scene, [widgets, presentId, onDone, scene] {
        zdsh_diaIncSequence(widgets, presentId, onDone, scene);
      }))
    return;
  zdsh_doDiaIncHttpRequest(presentId, [widgets, onDone, scene](ZDGameCommon::ERROR_CODE code, int dia, int medals) {
    ZDUserData* user = ZDUserData::getInstance();
    zdsh_serverHideConnecting(widgets, scene);
    // The count is taken over before the code is looked at, because an answer that reports a
    // failure can still carry a valid one. Medals come as -1 in that case and add nothing.
    if (dia >= 0) user->setDia(dia);
    if (medals > 0) user->increasePlayerItem(qm_itos(ZDGameCommon::ID_PLAYER_ITEM_GACHA_MEDAL), medals);
    save(user);
    if (code != ZDGameCommon::ERROR_CODE_SUCCESS) {
      zdsh_serverShowMessage(widgets, scene, "s013", nullptr);
      return;
    }
    user->updateConnectionSequence();
    save(user);
    if (scene.alive() && onDone) onDone();
  });
}

void zdsh_doUncommits(const WidgetNameMap&, std::function<void(bool ok)> onDone) {
  ZDUserData* user = ZDUserData::getInstance();
  // This is a copy of the map, so key and amount stay valid while the entry is removed from the
  // user data.
  const ZDUserData::StringMap uncommits = user ? user->getUncommits() : ZDUserData::StringMap{};
  if (uncommits.empty()) {
    if (onDone) onDone(true);
    return;
  }
  const std::string key = uncommits.begin()->first;
  const int n = qm_stoir(uncommits.begin()->second, 0);
  // An entry without a stamp or a readable amount cannot be sent. It is dropped and reported as a
  // success, since a failure would make every later crystal call stop at the same entry.
  if (key.empty() || n == 0) {
    user->removeUncommit(key);
    save(user);
    if (onDone) onDone(true);
    return;
  }
  // Sent again under its own stamp: the server drops a spending it has taken already.
  zdsh_doDiaDecHttpRequest("modefy", n, key, [key, onDone = std::move(onDone)](bool ok, ZDGameCommon::ERROR_CODE,
                                                                                 std::string, int dia) {
    if (ok) {
      ZDUserData* user = ZDUserData::getInstance();
      user->setDia(dia);
      user->removeUncommit(key);
      user->updateConnectionSequence();
      save(user);
    }
    if (onDone) onDone(ok);
  });
}

#pragma once
// Whether the scene that started a server request still exists. A scene owns
// one ZDSceneLiveness; every request it starts carries a token from it. An
// answer that arrives after the scene was destroyed still updates the user
// data, but its token reports the scene gone, so nothing touches the scene's
// widgets or calls back into it.
#include <memory>

class zdsh_SceneToken {
 public:
  // A token without owner: always alive (requests made outside a scene).
  zdsh_SceneToken() = default;
  bool alive() const { return !owned_ || !life_.expired(); }

 private:
  friend class ZDSceneLiveness;
  explicit zdsh_SceneToken(const std::shared_ptr<const char>& life) : life_(life), owned_(true) {}
  std::weak_ptr<const char> life_;
  bool owned_ = false;
};

class ZDSceneLiveness {
 public:
  ZDSceneLiveness() : life_(std::make_shared<const char>('\0')) {}
  ZDSceneLiveness(const ZDSceneLiveness&) = delete;
  ZDSceneLiveness& operator=(const ZDSceneLiveness&) = delete;

  zdsh_SceneToken token() const { return zdsh_SceneToken(life_); }
  // Ends every token handed out so far (the owner calls it when it goes
  // away earlier than its destructor runs, or the destructor does it).
  void end() { life_.reset(); }

 private:
  std::shared_ptr<const char> life_;
};

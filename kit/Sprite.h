#pragma once
// A picture node: its texture, the part of it shown, mirroring and blending.
#include <string>

#include "kit/ActionInstant.h"
#include "kit/Node.h"
#include "kit/Texture2D.h"

namespace kit {

class SpriteFrame;

class Sprite : public Node, public Flippable {
 public:
  static Sprite* create();
  // Null when the image does not exist.
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
  // The frame's texture and rectangle; null for a null frame or a name the
  // sprite-frame cache lacks.
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(const std::string& frameName);
  ~Sprite() override;
  std::string getDescription() const override;

  // Also sets the texture rectangle to the whole texture.
  void setTexture(Texture2D* texture);
  void setTexture(const std::string& file);
  Texture2D* getTexture() const { return texture_; }
  // The part of the texture shown; the content size follows it.
  void setTextureRect(const Rect& rect);
  const Rect& getTextureRect() const { return textureRect_; }

  void setFlippedX(bool f) override { flippedX_ = f; }
  void setFlippedY(bool f) override { flippedY_ = f; }
  bool isFlippedX() const override { return flippedX_; }
  bool isFlippedY() const override { return flippedY_; }

  void setBlendFunc(const BlendFunc& f) { blend_ = f; }
  const BlendFunc& getBlendFunc() const { return blend_; }

 protected:
  Sprite() = default;

 private:
  Texture2D* texture_ = nullptr;  // retained
  Rect textureRect_;
  bool flippedX_ = false, flippedY_ = false;
  BlendFunc blend_;
};

}  // namespace kit

#pragma once
// A node whose children show only where its stencil node has content: the
// stencil's pixels whose alpha is above the threshold (1 keeps every pixel
// the stencil draws at all, 0 keeps only its non-transparent ones). Nothing
// is drawn; the node keeps the stencil and the settings.
#include "kit/Node.h"

namespace kit {

class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  // The stencil is retained; it is not a child.
  static ClippingNode* create(Node* stencil);
  ~ClippingNode() override;

  void setStencil(Node* stencil);
  Node* getStencil() const { return stencil_; }
  void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
  float getAlphaThreshold() const { return alphaThreshold_; }
  // Shows the children outside the stencil instead.
  void setInverted(bool inverted) { inverted_ = inverted; }
  bool isInverted() const { return inverted_; }

 protected:
  ClippingNode() = default;

 private:
  Node* stencil_ = nullptr;  // retained
  float alphaThreshold_ = 1;
  bool inverted_ = false;
};

}  // namespace kit

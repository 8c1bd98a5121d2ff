/*
 * Manages the node's ownership of its stencil, which is held by one retain.
 */
#include "kit/ClippingNode.h"

namespace kit {

ClippingNode* ClippingNode::create() {
  auto* c = new ClippingNode();
  c->autorelease();
  return c;
}

ClippingNode* ClippingNode::create(Node* stencil) {
  ClippingNode* c = create();
  c->setStencil(stencil);
  return c;
}

ClippingNode::~ClippingNode() {
  if (stencil_) stencil_->release();
}

void ClippingNode::setStencil(Node* stencil) {
  // Retaining before releasing keeps the stencil alive when the same node is set again.
  if (stencil) stencil->retain();
  if (stencil_) stencil_->release();
  stencil_ = stencil;
}

}  // namespace kit

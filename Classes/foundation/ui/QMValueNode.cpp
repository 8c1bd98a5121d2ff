/*
 * Creates nodes that hold either a text or a number and reads them back by name through the
 * parent.
 */
#include "foundation/ui/QMValueNode.h"

namespace {
// The cast also yields null for a child of another type, so both readers fall back to their
// defaults.
const QMValueNode* valueChild(const kit::Node* parent, const std::string& name) {
  return parent ? dynamic_cast<const QMValueNode*>(parent->getChildByName(name)) : nullptr;
}
}  // namespace

QMValueNode* QMValueNode::create(const std::string& name, const std::string& value) {
  auto* n = new QMValueNode();
  n->setName(name);
  n->stringValue_ = value;
  n->autorelease();
  return n;
}

QMValueNode* QMValueNode::create(const std::string& name, int value) {
  auto* n = new QMValueNode();
  n->setName(name);
  // The text stays empty: getString() does not convert the number.
  n->intValue_ = value;
  n->autorelease();
  return n;
}

std::string QMValueNode::getStringFromNode(const kit::Node* parent, const std::string& name) {
  const QMValueNode* v = valueChild(parent, name);
  return v ? v->getString() : "";
}

int QMValueNode::getIntFromNode(const kit::Node* parent, const std::string& name) {
  const QMValueNode* v = valueChild(parent, name);
  return v ? v->getInt() : 0;
}

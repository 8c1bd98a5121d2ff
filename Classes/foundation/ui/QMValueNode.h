#pragma once
// A node that draws nothing and carries a named text or number, attached to
// list rows and buttons and read back in their tap callbacks.
#include <string>

#include "kit/Node.h"

class QMValueNode : public kit::Node {
 public:
  static QMValueNode* create(const std::string& name, const std::string& value);
  static QMValueNode* create(const std::string& name, int value);

  virtual const std::string& getString() const { return stringValue_; }
  virtual void setString(const std::string& value) { stringValue_ = value; }
  virtual int getInt() const { return intValue_; }
  virtual void setInt(int value) { intValue_ = value; }

  // The text (number) of the parent's child of that name when that child is
  // a value node, else "" (0).
  static std::string getStringFromNode(const kit::Node* parent, const std::string& name);
  static int getIntFromNode(const kit::Node* parent, const std::string& name);

 protected:
  QMValueNode() = default;

 private:
  std::string stringValue_;
  int intValue_ = 0;
};

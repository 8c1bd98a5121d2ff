#pragma once
// Reader of the game's named effect animations ("KitActionData.xml"): each
// top-level "Action" element names one composition of the kit's actions.
// The reader builds each once and hands out independent copies. "CallFunc"
// steps report their event text to the callback registered for their
// action's name at the moment they run; once the reader is destroyed they do
// nothing, so copies may outlive it.
//
// Repeat counts are bounded: a "Repeat" runs at most kMaxRepeatCount times,
// and nested repeats share that bound (their counts multiply, and an inner
// count is cut so that the product stays within it). Any step thus runs at
// most kMaxRepeatCount times per run of its action, however short it is.
// A parse error is logged with the file name, the line and the XML library's
// error code, never with the file's text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <tinyxml2.h>

#include "kit/Action.h"
#include "kit/ActionInterval.h"

class QMKitActionReader {
 public:
  using Callback = std::function<void(const std::string& event)>;

  static constexpr unsigned kMaxRepeatCount = 1000;

  QMKitActionReader();
  ~QMKitActionReader();
  QMKitActionReader(const QMKitActionReader&) = delete;
  QMKitActionReader& operator=(const QMKitActionReader&) = delete;

  // Reads the file out of the password-protected archive.
  bool loadFromXMLOfZip(const std::string& archivePath, const std::string& xmlName, const std::string& password);
  // Reads a plain file (resolved through the search paths).
  bool loadFromXML(const std::string& path);
  // Reads the last source again. False when it cannot be read or parsed; the
  // earlier actions and callbacks then stay. On success every callback is
  // dropped.
  bool reload();

  // A new copy of the named action, or null.
  kit::Action* getAction(const std::string& name) const;
  // Replaces the callback of the action name; an empty callback is ignored.
  void setCallback(const std::string& actionName, Callback callback);

  size_t getActionCount() const { return actions_.size(); }
  const std::string& getArchivePath() const { return archivePath_; }
  const std::string& getXmlName() const { return xmlName_; }

 private:
  using CallbackTable = std::unordered_map<std::string, Callback>;

  kit::Action* createAction(const tinyxml2::XMLElement* element);
  kit::FiniteTimeAction* createFinite(const tinyxml2::XMLElement* element);
  kit::FiniteTimeAction* createEase(const tinyxml2::XMLElement* element);
  kit::FiniteTimeAction* createCallFunc(const tinyxml2::XMLElement* element);
  kit::Action* createNamedAction(const tinyxml2::XMLElement* action);
  void releaseActions();

  std::string archivePath_, xmlName_;
  // The archive password, kept masked like the tables' one.
  std::vector<unsigned char> passwordMasked_;
  uint32_t passwordSeed_ = 0;
  std::unique_ptr<tinyxml2::XMLDocument> document_;
  std::unordered_map<std::string, kit::Action*> actions_;  // retained
  // Shared with the CallFunc steps of every copy; emptied when the reader goes.
  std::shared_ptr<CallbackTable> callbacks_;
  std::string currentActionName_;
  // How many passes the enclosing repeats leave to the element being built.
  unsigned repeatRoom_ = kMaxRepeatCount;
};

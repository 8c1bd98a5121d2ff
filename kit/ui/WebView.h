#pragma once
// The in-scene web view. Nothing is rendered or fetched: the view keeps the
// addresses it was asked to load, in order, for the game and tests to read.
#include <string>
#include <vector>

#include "kit/ui/Widget.h"

namespace kit::ui {

class WebView : public Widget {
 public:
  static WebView* create();
  std::string getDescription() const override;

  void loadURL(const std::string& url) { loaded_.push_back(url); }
  // The last address asked for; "" before the first.
  std::string getURL() const { return loaded_.empty() ? "" : loaded_.back(); }
  const std::vector<std::string>& getLoadedURLs() const { return loaded_; }

 protected:
  WebView() = default;

 private:
  std::vector<std::string> loaded_;
};

}  // namespace kit::ui

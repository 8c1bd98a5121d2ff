#pragma once
// The loader of binary layouts (".csb": "QCSB" and then the JSON tree of
// docs/kit-formats.md) and their timeline animations. Both read the entry of
// exactly the file's name from their loader family's archive when it is set,
// else the plain file. Children are placed relative to their parent's anchor
// point, under panels only with the binary layout reader's modified switch;
// timeline move frames are offset by the parent's anchor point with the
// timeline reader's switch. Nested layouts (class "ProjectNode") are loaded
// with their timeline running on them; a layout nested inside itself
// (directly or through others) is an empty node at the place it recurs.
#include <map>
#include <string>

#include "kit/Node.h"
#include "kit/Ref.h"
#include "kit/ui/LayoutAnimation.h"

namespace kit::ui {

class CSLoader {
 public:
  // The layout's root node; an empty node when the file cannot be read.
  static Node* createNode(const std::string& file);
  // A new copy of the file's timeline, read once and cached by name; an
  // empty timeline (no animations) when the file cannot be read.
  static ActionTimeline* createTimeline(const std::string& file);
  static void purgeTimelineCache();
  static size_t getCachedTimelineCount();
};

}  // namespace kit::ui

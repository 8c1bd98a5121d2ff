/*
 * Supplies small, fixed asset texts for tests: a screen layout with animations, the same kind of
 * text behind a binary marker, an armature with its movements, and an atlas. The functions keep no
 * state and return a new string on each call. The armature and the atlas belong together, because
 * they name the same three images.
 */
#include "tests/support/AssetSamples.h"

namespace qmtest {

std::string homeLayoutJson(const std::string& version) {
  // An empty version leaves the key out altogether; "2.1" puts "version": "2.1" and its comma
  // directly after the opening brace. The text is not escaped, so it must not contain quotes or
  // backslashes.
  std::string v = version.empty() ? "" : "\"version\": \"" + version + "\",";
  // Both animations reach the button g_ok through action_tag 41, so the tag has to change in all
  // three places together. Some frames leave out properties on purpose-built gaps: frame 10 sets
  // visibility alone, between two frames that set position and opacity.
  return "{" + v + R"(
  "textures": ["home_ui.plist"],
  "widget": {"class": "Layout", "name": "root", "size": [540, 960], "anchor": [0, 0],
   "children": [
    {"class": "Text", "name": "g_title", "tag": 7, "text": "s013", "font": "fonts/round.ttf", "font_size": 24,
     "position": [10, 20], "percent_position": [50, 25], "custom_property": "kind=title", "z_order": 3},
    {"class": "Button", "name": "g_ok", "action_tag": 41, "title": "OK", "normal": "img/btn.png",
     "size": [120, 40], "position": [0, 0], "touch_enabled": true, "visible": false, "opacity": 0},
    {"class": "ImageView", "name": "pic", "image": "img/pic.png", "anchor": [0.5, 0.5], "size": [100, 50],
     "position": [270, 480], "children": [
       {"class": "ImageView", "name": "star", "image": "star.png", "image_type": "plist", "position": [0, 0]}]},
    {"class": "ListView", "name": "g_list", "size": [500, 600], "children": [
       {"class": "Layout", "name": "header"},
       {"class": "Layout", "name": "model_list_row", "children": [{"class": "Text", "name": "label"}]}],
     "item_model": {"class": "Layout", "name": "row_model"}},
    {"class": "Node", "name": "plain", "children": [{"class": "Text", "name": "inner", "text": "s020"}]}
   ]},
  "animations": [
   {"name": "出現", "timelines": [{"action_tag": 41, "frames": [
      {"frame": 0, "position": [0, 0], "opacity": 0, "visible": false},
      {"frame": 10, "visible": true},
      {"frame": 30, "position": [100, 200], "opacity": 255}]}]},
   {"name": "ゆれる", "loop": true, "timelines": [{"action_tag": 41, "frames": [
      {"frame": 0, "rotation": 0, "ease": "EaseIn"}, {"frame": 6, "rotation": 12}]}]}
  ]})";
}

// Puts four marker bytes before the text and leaves the text itself unchanged.
std::string binaryLayout(const std::string& json) { return "QCSB" + json; }

std::string minerArmatureJson() {
  // Names tie the parts together: bones name their parent, and events name a bone. SE_step has no
  // picture and just carries an event. In "walk" the numbers 0 and 1 pick the first and second
  // display of "body".
  return R"({
  "armatures": [{"name": "Miner", "bones": [
    {"name": "body", "displays": [{"name": "miner_body.png", "x": 3, "y": 4},
                                  {"name": "miner_body2.png"}]},
    {"name": "pick", "parent": "body", "displays": [{"name": "miner_pick.png", "rotation": 30}]},
    {"name": "SE_step", "parent": "body"}]}],
  "animations": [{"name": "Miner", "movements": [
    {"name": "dig", "frame_count": 6, "duration_to": 2, "loop": false,
     "events": [{"bone": "pick", "frame": 2, "event": "hit"}, {"bone": "SE_step", "frame": 4, "event": "SE_001"}]},
    {"name": "walk", "frame_count": 3, "loop": true,
     "bones": {"body": [{"frame": 0, "display": 0}, {"frame": 1, "display": 1}]}}]}],
  "config_file_path": ["miner0"]
})";
}

std::string minerAtlasPlist() {
  // A frame reads {{x,y},{width,height}}. The images lie side by side: two of width 20 at x 0 and
  // 20, then the pick at 40, so they do not overlap.
  return R"(<plist version="1.0"><dict><key>frames</key><dict>
  <key>miner_body.png</key><dict><key>frame</key><string>{{0,0},{20,30}}</string></dict>
  <key>miner_body2.png</key><dict><key>frame</key><string>{{20,0},{20,30}}</string></dict>
  <key>miner_pick.png</key><dict><key>frame</key><string>{{40,0},{10,10}}</string></dict>
</dict></dict></plist>)";
}

}  // namespace qmtest

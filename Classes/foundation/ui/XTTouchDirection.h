#pragma once

// Direction of a swipe or flick, with y pointing up.
enum class XTTouchDirection : int {
  RIGHT = 0,  // towards larger x
  LEFT = 1,   // towards smaller x
  DOWN = 2,   // towards smaller y
  UP = 3,     // towards larger y
};

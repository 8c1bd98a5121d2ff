#pragma once
// The names by which data files choose an ease: "EaseIn", "EaseOut" and
// "EaseInOut" for the rate eases, and "Ease" followed by the kind for the
// others ("EaseSineOut", "EaseBounceIn", "EaseQuadraticActionInOut",
// "EaseCircleActionOut", "EaseCubicActionIn", "EaseBezierAction", ...).
#include <string>

#include "kit/ActionEase.h"

namespace kit {

// False for a name that is no ease.
bool easeKindFromName(const std::string& name, EaseKind& kind);

}  // namespace kit

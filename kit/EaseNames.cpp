/*
 * Looks an ease name up in one hash table, built on the first call and shared by the later ones.
 * The match is exact, case included: "EaseSineOut" gives SineOut, while "easeSineOut" and
 * "SineOut" give false.
 */
#include "kit/EaseNames.h"

#include <unordered_map>

namespace kit {

bool easeKindFromName(const std::string& name, EaseKind& kind) {
  // The names can't be derived from the kinds, so a new kind needs its own row: plain "EaseIn" is
  // RateIn, and the quadratic, quartic, quintic, circle and cubic names have "Action" before the
  // direction, which the sine or bounce names don't.
  static const std::unordered_map<std::string, EaseKind> kinds = {
      {"EaseIn", EaseKind::RateIn},
      {"EaseOut", EaseKind::RateOut},
      {"EaseInOut", EaseKind::RateInOut},
      {"EaseExponentialIn", EaseKind::ExponentialIn},
      {"EaseExponentialOut", EaseKind::ExponentialOut},
      {"EaseExponentialInOut", EaseKind::ExponentialInOut},
      {"EaseSineIn", EaseKind::SineIn},
      {"EaseSineOut", EaseKind::SineOut},
      {"EaseSineInOut", EaseKind::SineInOut},
      {"EaseElasticIn", EaseKind::ElasticIn},
      {"EaseElasticOut", EaseKind::ElasticOut},
      {"EaseElasticInOut", EaseKind::ElasticInOut},
      {"EaseBounceIn", EaseKind::BounceIn},
      {"EaseBounceOut", EaseKind::BounceOut},
      {"EaseBounceInOut", EaseKind::BounceInOut},
      {"EaseBackIn", EaseKind::BackIn},
      {"EaseBackOut", EaseKind::BackOut},
      {"EaseBackInOut", EaseKind::BackInOut},
      {"EaseQuadraticActionIn", EaseKind::QuadraticIn},
      {"EaseQuadraticActionOut", EaseKind::QuadraticOut},
      {"EaseQuadraticActionInOut", EaseKind::QuadraticInOut},
      {"EaseQuarticActionIn", EaseKind::QuarticIn},
      {"EaseQuarticActionOut", EaseKind::QuarticOut},
      {"EaseQuarticActionInOut", EaseKind::QuarticInOut},
      {"EaseQuinticActionIn", EaseKind::QuinticIn},
      {"EaseQuinticActionOut", EaseKind::QuinticOut},
      {"EaseQuinticActionInOut", EaseKind::QuinticInOut},
      {"EaseCircleActionIn", EaseKind::CircleIn},
      {"EaseCircleActionOut", EaseKind::CircleOut},
      {"EaseCircleActionInOut", EaseKind::CircleInOut},
      {"EaseCubicActionIn", EaseKind::CubicIn},
      {"EaseCubicActionOut", EaseKind::CubicOut},
      {"EaseCubicActionInOut", EaseKind::CubicInOut},
      {"EaseBezierAction", EaseKind::Bezier},
  };
  auto it = kinds.find(name);
  // kind is left untouched on a miss, so a default the caller put there survives.
  if (it == kinds.end()) return false;
  kind = it->second;
  return true;
}

}  // namespace kit

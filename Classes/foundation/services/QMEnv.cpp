#include "foundation/services/QMEnv.h"

// Hands out one function-local static object, which C++ constructs exactly once.
QMEnv* QMEnv::getInstance() {
  static QMEnv env;
  return &env;
}

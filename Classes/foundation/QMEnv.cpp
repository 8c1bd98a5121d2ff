/*
 * Hands out one shared instance, built on the first call.
 */
#include "foundation/QMEnv.h"

QMEnv* QMEnv::getInstance() {
  static QMEnv env;
  return &env;
}

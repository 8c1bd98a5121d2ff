/*
 * Supplies the factory that returns a new, already autoreleased effect.
 */
#include "shell/ZDEffectBase.h"

ZDEffectBase* ZDEffectBase::create() { return kit::autoreleased(new ZDEffectBase()); }

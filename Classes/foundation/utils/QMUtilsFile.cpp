/*
 * Asks the kit's shared FileUtils for the folder on each call.
 */
#include "foundation/utils/QMUtilsFile.h"
#include "kit/FileUtils.h"

std::string qm_getWritablePath() { return kit::FileUtils::getInstance()->getWritablePath(); }

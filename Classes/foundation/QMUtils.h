#pragma once
// The library's small free functions, one header per kind under utils/, all
// included here: number and text conversions and text operations, local time
// and dates, JSON values, the kit's data objects, maps and lists, the
// writable folder, one-off callbacks on the scheduler, scene-graph helpers,
// playback shortcuts, the passes over loaded layouts and archive entry names.
//
// Missing or unreadable input never fails: it reads as the caller's default
// or as the neutral value that each function names.
#include "foundation/utils/QMStringMap.h"
#include "foundation/utils/QMUtilsCollection.h"
#include "foundation/utils/QMUtilsFile.h"
#include "foundation/utils/QMUtilsJson.h"
#include "foundation/utils/QMUtilsKitObject.h"
#include "foundation/utils/QMUtilsLayoutPasses.h"
#include "foundation/utils/QMUtilsNode.h"
#include "foundation/utils/QMUtilsPlayback.h"
#include "foundation/utils/QMUtilsSchedule.h"
#include "foundation/utils/QMUtilsText.h"
#include "foundation/utils/QMUtilsTime.h"
#include "foundation/utils/QMZipFilenames.h"

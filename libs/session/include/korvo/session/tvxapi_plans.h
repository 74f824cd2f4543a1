// Compiled conversion plans of the built-in metalib "tvxapi", for the packet path.
#pragma once

#include "korvo/kdr/plan.h"

// The plan of "TPDUHead" at version 11 (TPDU_VERSION), as every head is
// packed and unpacked: built on the first call, from any thread, and kept
// for the life of the process. Null only when memory ran out at that first
// call (kdr_plan_hton / kdr_plan_ntoh then give error 100).
const kdr_plan* tvxapi_head_plan();

/* tvxapi_plans.h -- compiled conversion plans of the built-in metalib
 * "tvxapi", for the packet path. */
#ifndef KORVO_SESSION_TVXAPI_PLANS_H
#define KORVO_SESSION_TVXAPI_PLANS_H

#include "korvo/kdr/plan.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plan of "TPDUHead" at version 11 (TPDU_VERSION), as every head is
 * packed and unpacked: built on the first call, from any thread, and kept
 * for the life of the process. Null only when memory ran out at that first
 * call (kdr_plan_hton / kdr_plan_ntoh then give KDR_ERR_BAD_ARG). */
const kdr_plan* tvxapi_head_plan(void);

#ifdef __cplusplus
}
#endif

#endif

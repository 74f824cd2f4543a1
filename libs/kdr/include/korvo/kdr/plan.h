// plan.h -- compiled conversion plans: kdr_hton / kdr_ntoh of one meta at one
// version as a flat list of steps, for structures converted over and over.
#ifndef KORVO_KDR_PLAN_H
#define KORVO_KDR_PLAN_H

#include <stdint.h>

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"

#ifdef __cplusplus
extern "C" {
#endif

// A plan: immutable once built, so one plan may serve any number of threads
// at once. It refers to its meta: the image must stay in place and unchanged
// for as long as the plan is used.
typedef struct kdr_plan kdr_plan;

// Builds the plan of meta at a data version (KDR_VERSION_NEWEST means the
// newest) into *out; the caller owns it and releases it with kdr_plan_free.
// Any meta may be given: what the steps cannot express is left to the
// generic walk at run time. Errors: KDR_ERR_BAD_ARG for a null argument
// (*out is then untouched), KDR_ERR_NO_MEMORY (*out is then null).
int kdr_plan_build(const kdr_meta* meta, int32_t version, kdr_plan** out);

// Releases a plan; null is allowed.
void kdr_plan_free(kdr_plan* plan);

// The meta and the version a plan was built for (null and 0 for a null plan).
const kdr_meta* kdr_plan_meta(const kdr_plan* plan);
int32_t kdr_plan_version(const kdr_plan* plan);

// kdr_hton(kdr_plan_meta(plan), net, host, kdr_plan_version(plan)) with the
// same code, lengths and bytes in every case, faster. Data the steps do not
// cover (a version indicator below the plan's version, a construct they do
// not express) and every error are handed to the generic walk, which gives
// the result. A null plan gives KDR_ERR_BAD_ARG.
int kdr_plan_hton(const kdr_plan* plan, kdr_buffer* net, kdr_buffer* host);

// kdr_ntoh with the plan's meta and version, on the same terms. Network data
// is checked step by step and never leads outside the two buffers.
int kdr_plan_ntoh(const kdr_plan* plan, kdr_buffer* host, kdr_buffer* net);

#ifdef __cplusplus
}
#endif

#endif

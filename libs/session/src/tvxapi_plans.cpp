// tvxapi_head_plan and tvxapi_head_meta: the head's conversion plan and meta, found once for the process.
#include "korvo/session/tvxapi_plans.h"

#include "korvo/kdr/metalib.h"
#include "korvo/session/tvxapi_head_codec.h"
#include "korvo/session/tvxapi_metalib.h"

namespace {

constexpr int32_t kTpduVersion = 11;

const kdr_plan* build_plan(const char* meta_name) {
  kdr_plan* plan = nullptr;
  kdr_plan_build(kdr_get_meta_by_name(tvxapi_get_meta(), meta_name), kTpduVersion, &plan);
  return plan;
}

}  // namespace

// The image never changes and never moves, so its plan stays valid; the
// initialisation of a local static is safe against concurrent first calls.
const kdr_plan* tvxapi_head_plan() {
  static const kdr_plan* const plan = build_plan("TPDUHead");
  return plan;
}

const kdr_meta* tvxapi_head_meta() {
  static const kdr_meta* const meta = kdr_get_meta_by_name(tvxapi_get_meta(), "TPDUHead");
  return meta;
}

// tvxapi_head_codec_source: the generated head conversion, file header and emitted steps.
#include "tvxapi_head_codec_source.h"

#include "korvo/kdr/error.h"
#include "korvo/kdr/plan.h"
#include "korvo/kdr/plan_emit.h"
#include "korvo/session/tvxapi_head_codec.h"

namespace korvo_session_gen {

int tvxapi_head_codec_source(std::string* out) {
  kdr_plan* plan = nullptr;
  KDR_TRY(kdr_plan_build(tvxapi_head_meta(), 11, &plan));
  std::string text =
      "// tvxapi_head_hton / tvxapi_head_ntoh: the plan of \"TPDUHead\" at version 11 as C++, written by\n"
      "// libs/session/gen/gen_tvxapi_head_codec (target regen_tvxapi_head_codec); do not edit.\n"
      "#include \"korvo/session/tvxapi_head_codec.h\"\n"
      "\n"
      "#include <algorithm>\n"
      "#include <cstring>\n"
      "\n"
      "#include \"internal/byte_order.h\"\n"
      "#include \"internal/host_int.h\"\n"
      "#include \"korvo/kdr/error.h\"\n"
      "#include \"korvo/kdr/net.h\"\n"
      "\n";
  const int rc = kdr_plan_emit_cpp(plan, "tvxapi_head", &text);
  kdr_plan_free(plan);
  if (rc != KDR_OK) return rc;
  *out = std::move(text);
  return KDR_OK;
}

}  // namespace korvo_session_gen

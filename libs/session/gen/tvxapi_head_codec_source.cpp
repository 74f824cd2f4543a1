// tvxapi_head_codec_source: the generated head conversion, file header and emitted steps.
#include "korvo/session_gen/tvxapi_head_codec_source.h"

#include "korvo/kdr/cxx/plan_emit.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/plan.h"
#include "korvo/session/tvxapi_head_codec.h"

namespace korvo_session_gen {

int tvxapi_head_codec_source(std::string* out) {
  kdr_plan* plan = nullptr;
  if (const int rc = kdr_plan_build(tvxapi_head_meta(), 11, &plan); rc != KDR_OK) return rc;
  // The emitted source brings its own includes; the file's own header, which
  // declares tvxapi_head_meta, goes first.
  std::string text =
      "// tvxapi_head_hton / tvxapi_head_ntoh: the plan of \"TPDUHead\" at version 11 as C++, written by\n"
      "// libs/session/gen/gen_tvxapi_head_codec (target regen_tvxapi_head_codec); do not edit.\n"
      "#include \"korvo/session/tvxapi_head_codec.h\"\n"
      "\n";
  const int rc = kdr_cxx::emit_plan(plan, "tvxapi_head", &text);
  kdr_plan_free(plan);
  if (rc != KDR_OK) return rc;
  *out = std::move(text);
  return KDR_OK;
}

}  // namespace korvo_session_gen

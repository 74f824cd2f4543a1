// plan_emit.h -- C++ only: the steps of a compiled plan written out as C++
// source, straight-line conversion functions for structures whose layout is
// fixed at build time. The headers in korvo/kdr/ are C; those in
// korvo/kdr/cxx/ serve C++ build tools and take C++ types.
#ifndef KORVO_KDR_CXX_PLAN_EMIT_H
#define KORVO_KDR_CXX_PLAN_EMIT_H

#ifndef __cplusplus
#error "korvo/kdr/cxx/plan_emit.h is C++: it writes C++ source into a std::string"
#endif

#include <string>

#include "korvo/kdr/plan.h"

namespace kdr_cxx {

// Appends to *out the C++ source of two functions with the plan's results:
//   int <prefix>_hton(kdr_buffer* net, kdr_buffer* host);
//   int <prefix>_ntoh(kdr_buffer* host, kdr_buffer* net);
// the same codes, lengths and bytes as kdr_plan_hton / kdr_plan_ntoh, every
// failure and every case the steps do not cover being handed to kdr_hton /
// kdr_ntoh with the plan's version. The source begins with the includes it
// needs, all public headers (korvo/base/byte_order.h and KDR's); the file it
// goes into declares before it
//   const kdr_meta* <prefix>_meta(void);
// which must give the plan's meta, or the same meta in an image of the same
// bytes, and links korvo_kdr and korvo_base. Errors: KDR_ERR_BAD_ARG for a null argument or a prefix that is not
// an identifier, KDR_ERR_BAD_META_TYPE for a plan with steps the emitter does
// not write (loops, strings, element length fields, defaults, structure
// runs); *out is then unchanged.
int emit_plan(const kdr_plan* plan, const char* function_prefix, std::string* out);

}  // namespace kdr_cxx

#endif

// Compiled plans as C++ source: the steps of a plan written out as straight-line
// conversion functions, for structures whose layout is fixed at build time.
#pragma once

#include <string>

#include "korvo/kdr/plan.h"

// Appends to *out the C++ source of two functions with the plan's results:
//   int <prefix>_hton(kdr_buffer* net, kdr_buffer* host);
//   int <prefix>_ntoh(kdr_buffer* host, kdr_buffer* net);
// the same codes, lengths and bytes as kdr_plan_hton / kdr_plan_ntoh, every
// failure and every case the steps do not cover being handed to kdr_hton /
// kdr_ntoh with the plan's version. The including file provides, before the
// source: <algorithm>, <cstring>, "korvo/kdr/error.h", "korvo/kdr/net.h",
// the conversion's internal byte_order.h and host_int.h, and a declaration of
//   const kdr_meta* <prefix>_meta();
// which must give the plan's meta, or the same meta in an image of the same bytes.
// Errors: 100 a null argument or a prefix that is not an identifier, 5 a
// plan with steps the emitter does not write (loops, strings, element length
// fields, defaults, structure runs); *out is then unchanged.
int kdr_plan_emit_cpp(const kdr_plan* plan, const char* function_prefix, std::string* out);

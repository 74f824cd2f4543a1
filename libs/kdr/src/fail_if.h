// fail_if.h -- the KDR library's one family of early-return guards: a failed
// check returns its error code, a failed call passes its code on.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include "korvo/kdr/error.h"

// Returns `code` from the calling function when `cond` holds.
#define KDR_FAIL_IF(cond, code) \
  do {                          \
    if (cond) return (code);    \
  } while (0)

// Returns from the calling function with the code of a failed KDR call.
#define KDR_TRY(expr)                              \
  do {                                             \
    const int kdr_try_rc_ = (expr);                \
    if (kdr_try_rc_ != KDR_OK) return kdr_try_rc_; \
  } while (0)

/* fail_if.h -- the session library's one early-return guard: a failed
 * precondition or check returns its result in one line. */
#ifndef KORVO_SESSION_FAIL_IF_H
#define KORVO_SESSION_FAIL_IF_H

#ifndef KORVO_INTERNAL_KORVO_SESSION
#error "internal header of korvo_session: include its public headers instead"
#endif

/* Returns `result` from the calling function when `cond` holds. */
#define TVXAPI_FAIL_IF(cond, result) \
  do {                               \
    if (cond) return (result);       \
  } while (0)

#endif

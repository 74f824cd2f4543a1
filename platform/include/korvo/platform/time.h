/* time.h -- calendar and tick time. */
#ifndef KORVO_PLATFORM_TIME_H
#define KORVO_PLATFORM_TIME_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

typedef struct kp_local_time_s {
  int year, month, day; /* month 1..12 */
  int weekday;          /* 0 = Sunday */
  int hour, minute, second, millisecond;
} kp_local_time_t;

KP_API void kp_get_local_time(kp_local_time_t* out);
/* Milliseconds since an arbitrary start, wrapping at 2^32. */
KP_API uint32_t kp_tick_count(void);

KP_END_DECLS

#endif

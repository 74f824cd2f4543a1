/* posix_types.h -- the host types behind the platform's plain-data types. */
#ifndef KORVO_PLATFORM_POSIX_TYPES_H
#define KORVO_PLATFORM_POSIX_TYPES_H

#include <pthread.h>

typedef struct kp_lock_s {
  pthread_mutex_t mutex;
} kp_lock_t;

#endif

// lock.cpp -- recursive locks over pthread mutexes.
#include "korvo/platform/lock.h"

extern "C" {

// A recursive mutex lets its owning thread enter again; it must leave as many times as it entered
// before another thread can enter.
void kp_lock_init(kp_lock_t* lock) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&lock->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void kp_lock_destroy(kp_lock_t* lock) { pthread_mutex_destroy(&lock->mutex); }
void kp_lock_enter(kp_lock_t* lock) { pthread_mutex_lock(&lock->mutex); }
// Returns 1 when acquired, including an owner re-entering, and 0 when another thread holds it.
int kp_lock_try_enter(kp_lock_t* lock) { return pthread_mutex_trylock(&lock->mutex) == 0; }
void kp_lock_leave(kp_lock_t* lock) { pthread_mutex_unlock(&lock->mutex); }

}

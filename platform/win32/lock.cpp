// lock.cpp -- recursive locks: a CRITICAL_SECTION in the lock's storage.
#include <windows.h>

#include "korvo/platform/lock.h"

// The CRITICAL_SECTION lives inside the lock's own storage, so these checks keep it fitting and
// aligned.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(kp_lock_t), "kp_lock_t holds a CRITICAL_SECTION");
static_assert(alignof(CRITICAL_SECTION) <= alignof(kp_lock_t), "kp_lock_t is aligned for a CRITICAL_SECTION");

namespace {

CRITICAL_SECTION* Section(kp_lock_t* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

}  // namespace

extern "C" {

// Init must precede every other call and destroy follow the last leave. The section is recursive,
// so each enter needs its own leave.
void kp_lock_init(kp_lock_t* lock) { InitializeCriticalSection(Section(lock)); }
void kp_lock_destroy(kp_lock_t* lock) { DeleteCriticalSection(Section(lock)); }
void kp_lock_enter(kp_lock_t* lock) { EnterCriticalSection(Section(lock)); }
// Also succeeds when the calling thread already holds the lock.
int kp_lock_try_enter(kp_lock_t* lock) { return TryEnterCriticalSection(Section(lock)) ? 1 : 0; }
void kp_lock_leave(kp_lock_t* lock) { LeaveCriticalSection(Section(lock)); }

}

/* korvo/platform.h -- the operating-system services the library stands on.
 *
 * This is the one face of our stand-in for the Windows kernel, windowing and
 * loader services. It is a plain C interface so that hosts written in C can
 * use it too. The implementation lives in platform/posix/; the Windows port
 * adds platform/win32/ beside it, mapping the same calls onto the real
 * services.
 *
 * The layer is a shared library of its own because its state is process-wide,
 * as the operating system's is: there is one debugger output sink per process,
 * however many modules write to it.
 *
 * Paths: both '\' and '/' separate directories in paths handed in; every call
 * that reaches the host converts them to the host's own form.
 *
 * Services and the headers that give them:
 *   lock.h      recursive lock usable before a module's attach step
 *   module.h    module loading, symbol lookup, attach/detach hooks
 *   debug.h     the debugger output sink
 *   profile.h   private-profile (ini file) reads
 *   process.h   process and thread IDs, the executable's path
 *   time.h      local time and tick count
 *   file.h      file attributes and append-only log files
 *   path.h      separator and absoluteness rules
 *   thread.h    threads (suspend, resume, forced termination) and events
 *   window.h    per-thread message queues, hidden windows, thread timers
 * Still to come, with the issues that need them: window lookup across
 * processes, named shared memory and process creation.
 */
#ifndef KORVO_PLATFORM_H
#define KORVO_PLATFORM_H

#include "korvo/platform/defs.h"
#include "korvo/platform/lock.h"
#include "korvo/platform/module.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/profile.h"
#include "korvo/platform/process.h"
#include "korvo/platform/time.h"
#include "korvo/platform/file.h"
#include "korvo/platform/path.h"
#include "korvo/platform/thread.h"
#include "korvo/platform/window.h"
#include "korvo/platform/text.h"

#endif

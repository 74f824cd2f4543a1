/* module.h -- loadable modules (DLLs) and their attach/detach hooks.
 *
 * Module names follow the Windows rules and are mapped onto the host's files:
 * a name ending in ".dll" names the host library "lib<stem>.so" in the same
 * directory ("VelFact.dll" -> "libVelFact.so"). A name without a directory is
 * searched in the executable's directory, then in the directory of the
 * platform library (where the build keeps every library), then on the host's
 * own search path. A path with a directory is used as it is, relative paths
 * relative to the current directory. On Windows a name is the module file's
 * own, and the same search holds.
 */
#ifndef KORVO_PLATFORM_MODULE_H
#define KORVO_PLATFORM_MODULE_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

/* An opaque module handle; NULL is no module. */
typedef void* kp_module_t;

/* Loads a module (or takes one more reference on a loaded one). */
KP_API kp_module_t kp_module_load(const char* name);
/* Returns the module when it is already loaded in the process, without
 * loading it and without taking a reference. */
KP_API kp_module_t kp_module_find_loaded(const char* name);
/* Drops one reference taken by kp_module_load. */
KP_API void kp_module_unload(kp_module_t module);
/* Looks an exported symbol up; NULL when missing. */
KP_API void* kp_module_symbol(kp_module_t module, const char* name);
/* The module that holds the given code or data address. */
KP_API kp_module_t kp_module_of_address(const void* address);
/* Writes the module's full file name (NULL: the executable). Returns the
 * length written, 0 on failure or when it does not fit. */
KP_API size_t kp_module_file_name(kp_module_t module, char* buf, size_t size);

/* The text of the last failed load, for messages. */
KP_API const char* kp_module_last_error(void);

KP_END_DECLS

/* KP_MODULE_ENTRY(attach, detach) defines the module's entry point: attach
 * runs when the module is loaded into the process, detach when it is
 * unloaded or the process ends. Both receive the module's own handle.
 * Use it once per module, at file scope. */
#if defined(_WIN32)
/* The loader's entry point, DllMain (reason 1: process attach, 0: process
 * detach); the instance is the module's handle. */
#  define KP_MODULE_ENTRY(attach, detach)                                          \
    KP_EXTERN_C int KP_STDCALL DllMain(void* instance, unsigned long reason, void*); \
    KP_EXTERN_C int KP_STDCALL DllMain(void* instance, unsigned long reason, void*) { \
      if (reason == 1) attach((kp_module_t)instance);                              \
      else if (reason == 0) detach((kp_module_t)instance);                         \
      return 1;                                                                    \
    }
#else
#  define KP_MODULE_ENTRY(attach, detach)                                    \
    static void kp_module_entry_attach_(void) __attribute__((constructor));  \
    static void kp_module_entry_detach_(void) __attribute__((destructor));   \
    static void kp_module_entry_attach_(void) {                              \
      attach(kp_module_of_address((const void*)&kp_module_entry_attach_));   \
    }                                                                        \
    static void kp_module_entry_detach_(void) {                              \
      detach(kp_module_of_address((const void*)&kp_module_entry_attach_));   \
    }
#endif

#endif

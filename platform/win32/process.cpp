// process.cpp -- process and thread identity, the executable's path.
#include <windows.h>

#include "korvo/platform/module.h"
#include "korvo/platform/process.h"

extern "C" {

uint32_t kp_process_id(void) { return GetCurrentProcessId(); }

uint32_t kp_thread_id(void) { return GetCurrentThreadId(); }

size_t kp_executable_path(char* buf, size_t size) { return kp_module_file_name(nullptr, buf, size); }

}

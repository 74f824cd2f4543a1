// entry_probe.cpp -- a module whose entry hooks tell the debugger output when
// they run, and whether they were handed the module's own handle.
#include "korvo/platform/debug.h"
#include "korvo/platform/module.h"

static void OnAttach(kp_module_t self) {
  const bool own = self == kp_module_of_address(reinterpret_cast<const void*>(&OnAttach));
  kp_debug_output(own ? "attach\n" : "attach with another module's handle\n");
}

static void OnDetach(kp_module_t) { kp_debug_output("detach\n"); }

KP_MODULE_ENTRY(OnAttach, OnDetach)

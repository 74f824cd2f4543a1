// cmd_demo.cpp -- `korvo demo`: the main job end to end, as a client host
// would run it, with the library's debugger output shown inline.
#include <cstdio>
#include <cstring>

#include "korvo/memory_allocator.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/time.h"
#include "korvo/platform/window.h"
#include "korvo/timer.h"
#include "tools/korvo/commands.h"
#include "tools/korvo/factory_host.h"

namespace korvo_tool {
namespace {

void ShowDebugOutput(void*, const char* text) {
  size_t n = std::strlen(text);
  std::printf("  | %s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
}

int DemoAllocator(const FactoryHost& host) {
  std::printf("\n-- memory allocator (component 3), created through the factory\n");
  auto* allocator = host.CreateAs<korvo::IMemoryAllocator>();
  if (!allocator) return Fail(kExitFailure, "the allocator could not be created");
  auto* again = host.CreateAs<korvo::IMemoryAllocator>();
  std::printf("created twice, same object (singleton): %s\n", allocator == again ? "yes" : "no");

  void* a = allocator->Alloc(1425, 64);
  void* b = allocator->Alloc(50, 128);
  void* c = allocator->Alloc(50, 32);
  std::printf("three blocks allocated (64, 128 and 32 bytes); zero bytes gives %s\n",
              allocator->Alloc(1, 0) ? "a block" : "nothing");
  std::printf("free 64-byte block: %d\n", allocator->Free(a));
  std::printf("free it again (foreign pointer now):\n");
  std::printf("  -> %d\n", allocator->Free(a));
  std::printf("free 32-byte block: %d\n", allocator->Free(c));
  std::printf("release with force 0 (singletons ignore it), then with force 1 (leak report):\n");
  allocator->Release(0);
  allocator->Release(1);
  (void)b;  // left outstanding on purpose: it is the leak the report names
  return kExitOk;
}

// Sinks of the timer demo: the interval ticks until the timeout ends the loop.
struct TimerDemo : korvo::IIntervalEvent, korvo::ITimeoutEvent {
  korvo::IInterval* interval = nullptr;
  uint32_t start = 0;
  int ticks = 0;
  void KORVO_CALL IntervalEventReserved() override {}
  void KORVO_CALL TimeoutEventReserved() override {}
  void KORVO_CALL OnInterval(uintptr_t param) override {
    std::printf("  %3u ms  interval tick %d (param %zu)\n", kp_tick_count() - start, ++ticks, static_cast<size_t>(param));
  }
  void KORVO_CALL OnTimeout(uintptr_t param) override {
    std::printf("  %3u ms  timeout fired (param %zu): clearing the interval, leaving the loop\n",
                kp_tick_count() - start, static_cast<size_t>(param));
    interval->ClearInterval();
    kp_post_quit_message(0);
  }
};

int DemoTimers(const FactoryHost& host) {
  std::printf("\n-- timers (components 50 and 51) on this thread's message loop\n");
  auto* interval = host.CreateAs<korvo::IInterval>();
  auto* timeout = host.CreateAs<korvo::ITimeout>();
  if (!interval || !timeout) return Fail(kExitFailure, "the timer components could not be created");
  TimerDemo demo;
  demo.interval = interval;
  demo.start = kp_tick_count();
  interval->SetInterval(25, &demo, 1, 0, nullptr);
  timeout->SetTimeout(110, &demo, 2, nullptr);
  std::printf("interval every 25 ms, timeout after 110 ms; running the loop\n");
  kp_run_message_loop();
  interval->Release(0);
  timeout->Release(0);
  return demo.ticks >= 3 ? kExitOk : Fail(kExitFailure, "the interval did not tick");
}

int DemoLibraryLifecycle(const FactoryHost& host) {
  std::printf("\n-- library lifecycle\n");
  auto can_unload = host.LibraryExport<korvo::KorvoDllCanUnloadNowFn>("KorvoDllCanUnloadNow");
  if (!can_unload) return Fail(kExitFailure, "the component library is not loaded");
  std::printf("library can unload now: %d\n", can_unload());
  std::printf("factory told the library is idle: %s\n",
              host.factory()->IsLibraryIdle(host.LibraryModule()) ? "yes" : "no");
  std::printf("asking for an unknown component (9999):\n");
  korvo::IComponent* none = host.Create(9999);
  std::printf("  -> %s\n", none ? "a component?!" : "null");
  return kExitOk;
}

}  // namespace

int RunDemo(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (!args.empty()) return Fail(kExitUsage, "demo takes no arguments (see korvo demo --help)");
  kp_debug_set_sink(ShowDebugOutput, nullptr);  // debugger output shown as "  | ..."

  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);
  std::printf("factory library: %s\n", host.factory_file().c_str());
  char config[4096];
  std::printf("configuration: %s\n",
              host.factory()->GetConfigPath(config, sizeof config) > 0 ? config : "(none, defaults)");

  std::vector<uint32_t> ids = host.ComponentIds();
  std::printf("components registered: %zu:", ids.size());
  for (uint32_t id : ids) std::printf(" %u (%s)", id, ComponentClassName(id));
  std::printf("\n");

  int status = DemoAllocator(host);
  if (status == kExitOk) status = DemoTimers(host);
  if (status == kExitOk) status = DemoLibraryLifecycle(host);
  std::fflush(stdout);
  kp_debug_set_sink(nullptr, nullptr);
  if (status == kExitOk) std::printf("\ndemo finished\n");
  return status;
}

}  // namespace korvo_tool

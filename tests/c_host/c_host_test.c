/* c_host_test.c -- a host written in C: it loads the component library as a
 * module, calls its exports by name and a component's operations by slot
 * index through the object's table, and checks the results and the exact
 * debugger output. No factory library is reachable from here. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "korvo/platform.h"

/* Exports are called by name through these signatures. Components are untyped pointers, because C
   sees no interface. */
typedef void* (KP_STDCALL* CreateComponentFn)(int32_t, uint32_t);
typedef int32_t (KP_STDCALL* SetDLLRegistryFn)(const char*);
typedef void (KP_STDCALL* KorvoDllFreeMapFn)(void);
typedef int32_t (KP_STDCALL* KorvoDllCanUnloadNowFn)(void);
typedef void (KP_STDCALL* SetFactoryHandleFn)(void*);
typedef void (KP_STDCALL* KorvoSetDllSafeFn)(int32_t);
typedef int32_t (KP_STDCALL* GetComponentIDsFn)(uint32_t*, uint32_t);

/* Slot N of the object's table. */
#define SLOT(object, n) ((*(void***)(object))[n])
/* Every slot function receives the object itself as its first argument. */
typedef uint32_t (KP_STDCALL* GetU32Fn)(void*);
typedef void (KP_STDCALL* ReleaseFn)(void*, int32_t);
typedef int32_t (KP_STDCALL* GetFlagFn)(void*);
typedef void (KP_STDCALL* SetFlagFn)(void*, int32_t);
typedef void* (KP_STDCALL* AllocFn)(void*, uint32_t, uint32_t);
typedef int32_t (KP_STDCALL* FreeFn)(void*, void*);
typedef void (KP_STDCALL* GetRegistryPathFn)(void*, const char*, char*, int32_t);

/* Holds up to 32 captured debugger texts, each cut to fit 1100 bytes. g_count keeps counting past
   32, so ExpectTexts still sees the true number. */
static char g_texts[32][1100];
static int g_count;
static int g_checks, g_failures;

/* The debugger sink: stores each text while room remains, and counts every call. */
static void Capture(void* context, const char* text) {
  (void)context;
  if (g_count < 32) {
    snprintf(g_texts[g_count], sizeof g_texts[0], "%s", text);
  }
  ++g_count;
}

/* Counts the check and prints the failing line without stopping, so one run reports every failure. */
#define CHECK(cond, what)                                                \
  do {                                                                   \
    ++g_checks;                                                          \
    if (!(cond)) {                                                       \
      ++g_failures;                                                      \
      fprintf(stderr, "c_host_test:%d: failed: %s\n", __LINE__, what);  \
    }                                                                    \
  } while (0)

/* The captured texts must be exactly the given ones, in order. */
static void ExpectTexts(int line, int n, const char* const* expected) {
  int i;
  ++g_checks;
  /* A count mismatch prints each captured text and skips the text-by-text comparison. */
  if (g_count != n) {
    ++g_failures;
    fprintf(stderr, "c_host_test:%d: %d debugger texts, expected %d\n", line, g_count, n);
    for (i = 0; i < g_count && i < 32; ++i) fprintf(stderr, "  got: [%s]\n", g_texts[i]);
    return;
  }
  for (i = 0; i < n; ++i) {
    if (strcmp(g_texts[i], expected[i]) != 0) {
      ++g_failures;
      fprintf(stderr, "c_host_test:%d: text %d is [%s], expected [%s]\n", line, i, g_texts[i], expected[i]);
    }
  }
}

/* Ends the process with a component alive and the library still loaded:
 * the library's detach notification then runs at exit, after the C
 * library's static destructors, and must still report the leak. */
static int LeakAtExit(void) {
  kp_module_t lib = kp_module_load(KORVO_VELDWC_PATH);
  CreateComponentFn create = lib ? (CreateComponentFn)kp_module_symbol(lib, "CreateComponent") : NULL;
  /* Neither the component nor the module is given back before the process returns from main. */
  if (!create || !create(3, 0x2A)) {
    fprintf(stderr, "c_host_test: no allocator to leak\n");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  /* The expected registration order. GetComponentIDs must return IDs that appear in this order,
     though some may be absent. */
  static const uint32_t kTableOrder[] = {1382, 1121, 50,  51,  3,   1420, 1427, 1425, 1068, 132, 7,
                                         65,   64,   256, 257, 263, 258,  260,  261,  259,  262};
  kp_module_t lib;
  CreateComponentFn create;
  SetDLLRegistryFn set_registry;
  KorvoDllFreeMapFn free_map;
  KorvoDllCanUnloadNowFn can_unload;
  SetFactoryHandleFn set_factory;
  KorvoSetDllSafeFn set_safe;
  GetComponentIDsFn get_ids;
  uint32_t ids[64];
  int32_t total, i, next = 0, has_allocator = 0, in_order = 1;
  void *allocator, *again, *block;
  char path[260];
  char line[256];

  /* This mode runs before the capture sink is installed. */
  if (argc > 1 && strcmp(argv[1], "leak-at-exit") == 0) return LeakAtExit();

  /* Installed before loading, so texts printed while the library initializes are captured too. */
  kp_debug_set_sink(Capture, NULL);
  lib = kp_module_load(KORVO_VELDWC_PATH);
  if (!lib) {
    fprintf(stderr, "c_host_test: cannot load %s: %s\n", KORVO_VELDWC_PATH, kp_module_last_error());
    return 1;
  }
  create = (CreateComponentFn)kp_module_symbol(lib, "CreateComponent");
  set_registry = (SetDLLRegistryFn)kp_module_symbol(lib, "SetDLLRegistry");
  free_map = (KorvoDllFreeMapFn)kp_module_symbol(lib, "KorvoDllFreeMap");
  can_unload = (KorvoDllCanUnloadNowFn)kp_module_symbol(lib, "KorvoDllCanUnloadNow");
  set_factory = (SetFactoryHandleFn)kp_module_symbol(lib, "SetFactoryHandle");
  set_safe = (KorvoSetDllSafeFn)kp_module_symbol(lib, "KorvoSetDllSafe");
  get_ids = (GetComponentIDsFn)kp_module_symbol(lib, "GetComponentIDs");
  CHECK(create && set_registry && free_map && can_unload && set_factory && set_safe && get_ids,
        "all seven exports");
  /* The creator registration must stay internal to the library. */
  CHECK(kp_module_symbol(lib, "RegisterComponentCreator") == NULL, "nothing else is exported");
  /* Nothing below can be called safely without every export. */
  if (g_failures) return 1;

  /* Registered IDs: in table order, the allocator among them. */
  total = get_ids(NULL, 0);
  /* A null array with capacity 0 copies nothing but still returns the full count. */
  CHECK(total >= 1 && total <= 21, "GetComponentIDs with capacity 0 gives the count");
  CHECK(get_ids(ids, 64) == total, "the same count with room");
  /* Each ID must appear at or after the position where the previous ID matched. Running off the
     end of the table marks the order as broken. */
  for (i = 0; i < total; ++i) {
    while (next < 21 && kTableOrder[next] != ids[i]) ++next;
    if (next == 21) in_order = 0;
    if (ids[i] == 3) has_allocator = 1;
  }
  CHECK(in_order, "IDs in table order");
  CHECK(has_allocator, "the allocator (3) is registered");
  /* No component has been created yet, so the live count is zero. */
  CHECK(can_unload() == 1, "nothing alive at start");

  /* Unknown component. */
  g_count = 0;
  /* An unknown ID produces exactly two texts, and the second one ends without a newline. */
  CHECK(create(9999, 7) == NULL, "unknown component gives null");
  {
    const char* expected[] = {"Korvo[Error]: Can't find the factory method of Component\n",
                              "Korvo[Error]: ComponentID=9999 CreatorID=7"};
    ExpectTexts(__LINE__, 2, expected);
  }

  /* The allocator, by slot. Its singleton creator tries to reach the factory. */
  g_count = 0;
  /* The only text expected is LoadFactory's failure, because no factory handle was set and none
     loads. */
  allocator = create(3, 1);
  CHECK(allocator != NULL, "allocator created");
  if (!allocator) return 1;
  {
    const char* expected[] = {"[Korvo_Error] Load VelFact.dll Fail.\n"};
    ExpectTexts(__LINE__, 1, expected);
  }
  /* Creating ID 3 again returns the same object rather than a new one. */
  again = create(3, 2);
  CHECK(again == allocator, "the singleton again");
  CHECK(((GetU32Fn)SLOT(allocator, 0))(allocator) == 3, "slot 0 GetComponentID");
  CHECK(((GetU32Fn)SLOT(allocator, 1))(allocator) == 1, "slot 1 GetVersion");
  CHECK(((GetFlagFn)SLOT(allocator, 3))(allocator) == 0, "slot 3 GetFreeOnUnload");
  ((SetFlagFn)SLOT(allocator, 4))(allocator, 1);
  CHECK(((GetFlagFn)SLOT(allocator, 3))(allocator) == 1, "slot 4 SetFreeOnUnload");
  ((void (KP_STDCALL*)(void*))SLOT(allocator, 5))(allocator);
  ((void (KP_STDCALL*)(void*))SLOT(allocator, 6))(allocator);
  ((void (KP_STDCALL*)(void*))SLOT(allocator, 7))(allocator);

  g_count = 0;
  /* 0x1425 is passed only as the creator tag recorded with the block. */
  block = ((AllocFn)SLOT(allocator, 8))(allocator, 0x1425, 24);
  CHECK(block != NULL, "slot 8 Alloc");
  /* A zero-byte request is refused before malloc. */
  CHECK(((AllocFn)SLOT(allocator, 8))(allocator, 1, 0) == NULL, "Alloc of 0 bytes");
  memset(block, 0xAB, 24);
  CHECK(((FreeFn)SLOT(allocator, 9))(allocator, block) == 1, "slot 9 Free");
  /* The second Free finds no record and returns 0. Its logged error must not reach the debugger,
     as the g_count check below requires. */
  CHECK(((FreeFn)SLOT(allocator, 9))(allocator, block) == 0, "Free twice");
  CHECK(((FreeFn)SLOT(allocator, 9))(allocator, NULL) == 1, "Free null");
  CHECK(g_count == 0, "the allocator's logger is silent without a factory");

  /* Slot 11: GetRegistryPath, behind ComponentFinalize (slot 10). */
  CHECK(set_registry("cfg\\my.ini") == 0, "SetDLLRegistry");
  /* A path given to slot 11 is copied unchanged. Null falls back to what SetDLLRegistry stored. */
  path[0] = 0;
  ((GetRegistryPathFn)SLOT(allocator, 11))(allocator, "given.ini", path, sizeof path);
  CHECK(strcmp(path, "given.ini") == 0, "slot 11 with a path");
  ((GetRegistryPathFn)SLOT(allocator, 11))(allocator, NULL, path, sizeof path);
  CHECK(strcmp(path, "cfg\\my.ini") == 0, "slot 11 gives the library's registry path");

  /* Release: force 0 does nothing to a singleton, nor does the free map. */
  ((ReleaseFn)SLOT(allocator, 2))(allocator, 0);
  /* The flag was set to 1 at slot 4, so the free map calls Release(0). Even so, the singleton
     stays recorded. */
  free_map();
  CHECK(can_unload() == 0, "the singleton survives force 0 and the free map");
  /* With DLL-safe at 0, even a forced release keeps the record. It is set back to 1 before the
     release that counts. */
  set_safe(0);
  ((ReleaseFn)SLOT(allocator, 2))(allocator, 1);
  CHECK(can_unload() == 0, "Release does nothing while DLL-safe is 0");
  set_safe(1);
  g_count = 0;
  ((ReleaseFn)SLOT(allocator, 2))(allocator, 1);
  /* can_unload reads the live count, which the release updates as it removes the record. */
  CHECK(can_unload() == 1, "released with force 1");
  {
    /* The library tries to tell the factory it is idle. */
    const char* expected[] = {"[Korvo_Error] Load VelFact.dll Fail.\n"};
    ExpectTexts(__LINE__, 1, expected);
  }

  /* Unloading with a live component prints the leak report. */
  allocator = create(3, 0x2A);
  CHECK(allocator != NULL, "allocator made anew");
  g_count = 0;
  /* Unloading runs the detach notification, whose leak report still goes through the installed
     sink. */
  kp_module_unload(lib);
  /* Built with the same format LibraryDetach uses, so the pointer text matches exactly. 0x2A is
     the creator ID passed when the allocator was made anew. */
  snprintf(line, sizeof line, "Korvo[Error]:ComponentID:0x%08x CreatorID:0x%08x Pointer:0x%08zx\n", 3u, 0x2Au,
           (size_t)allocator);
  {
    const char* expected[] = {
        "Korvo[Error]:=================================================================\n",
        "Korvo[Error]:Found leak Korvo components. Count:1\n", line,
        "Korvo[Error]:=================================================================\n"};
    ExpectTexts(__LINE__, 4, expected);
  }

  /* Removed before the summary is printed, so nothing more is captured. */
  kp_debug_set_sink(NULL, NULL);
  printf("%d passed, %d failed\n", g_checks - g_failures, g_failures);
  return g_failures ? 1 : 0;
}

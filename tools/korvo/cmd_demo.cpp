// cmd_demo.cpp -- `korvo demo`: the main job end to end, as a client host
// would run it, with the library's debugger output shown inline.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "korvo/memory_allocator.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/time.h"
#include "korvo/platform/window.h"
#include "korvo/timer.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "commands.h"
#include "korvo/host/factory_host.h"
#include "korvo/host/vfs_manager_hold.h"

namespace korvo_tool {
namespace {

// Each debug text is printed with a "  | " indent, and a newline is added only when the text lacks
// one; an empty text prints as a bare indented line.
void ShowDebugOutput(void*, const char* text) {
  size_t n = std::strlen(text);
  std::printf("  | %s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
}

int DemoAllocator(const FactoryHost& host) {
  std::printf("\n-- memory allocator (component 3), created through the factory\n");
  auto* allocator = host.CreateAs<korvo::IMemoryAllocator>();
  if (!allocator) return Fail(kExitFailure, "the allocator could not be created");
  // Comparing the two pointers shows whether the factory handed back the same object twice.
  auto* again = host.CreateAs<korvo::IMemoryAllocator>();
  std::printf("created twice, same object (singleton): %s\n", allocator == again ? "yes" : "no");

  // The second argument is the block size that the messages name.
  void* a = allocator->Alloc(1425, 64);
  void* b = allocator->Alloc(50, 128);
  void* c = allocator->Alloc(50, 32);
  std::printf("three blocks allocated (64, 128 and 32 bytes); zero bytes gives %s\n",
              allocator->Alloc(1, 0) ? "a block" : "nothing");
  std::printf("free 64-byte block: %d\n", allocator->Free(a));
  // The second Free is printed on its own line so that the library's debug output for it, routed
  // through the sink, appears between the two.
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
  // Set before the timers start; OnTimeout uses it to stop the ticks.
  korvo::IInterval* interval = nullptr;
  // Start tick, so the handlers print milliseconds since setup.
  uint32_t start = 0;
  int ticks = 0;
  void KORVO_CALL IntervalEventReserved() override {}
  void KORVO_CALL TimeoutEventReserved() override {}
  void KORVO_CALL OnInterval(uintptr_t param) override {
    std::printf("  %3u ms  interval tick %d (param %zu)\n", kp_tick_count() - start, ++ticks, static_cast<size_t>(param));
  }
  // The interval is cleared first, then the posted quit makes kp_run_message_loop return.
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
  // demo lives on this stack frame; it outlives the loop that calls it because the loop returns
  // before this function does.
  TimerDemo demo;
  demo.interval = interval;
  demo.start = kp_tick_count();
  // The params 1 and 2 come back to OnInterval and OnTimeout respectively.
  interval->SetInterval(25, &demo, 1, 0, nullptr);
  timeout->SetTimeout(110, &demo, 2, nullptr);
  std::printf("interval every 25 ms, timeout after 110 ms; running the loop\n");
  kp_run_message_loop();
  interval->Release(0);
  timeout->Release(0);
  // With ticks due at 25, 50, 75 and 100 ms before the 110 ms timeout, four are expected on time,
  // and the check asks for at least three.
  return demo.ticks >= 3 ? kExitOk : Fail(kExitFailure, "the interval did not tick");
}

int DemoLibraryLifecycle(const FactoryHost& host) {
  std::printf("\n-- library lifecycle\n");
  // The export is looked up in the module that the factory loaded, not one this host linked.
  auto can_unload = host.LibraryExport<korvo::KorvoDllCanUnloadNowFn>("KorvoDllCanUnloadNow");
  if (!can_unload) return Fail(kExitFailure, "the component library is not loaded");
  std::printf("library can unload now: %d\n", can_unload());
  std::printf("factory told the library is idle: %s\n",
              host.factory()->IsLibraryIdle(host.LibraryModule()) ? "yes" : "no");
  std::printf("asking for an unknown component (9999):\n");
  // 9999 is expected to be unregistered, so the factory should return null.
  korvo::IComponent* none = host.Create(9999);
  std::printf("  -> %s\n", none ? "a component?!" : "null");
  return kExitOk;
}

// A scratch folder under the system's temporary directory, removed with
// everything in it when the demo leaves.
class ScratchFolder {
 public:
  // Up to 16 tries, each with a random name below one million. create_directory gives false for a
  // name already taken, so that try is repeated; if all tries fail, path_ stays empty, which
  // DemoVfs checks.
  ScratchFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const auto candidate =
          std::filesystem::temp_directory_path(ec_) / ("korvo_demo_" + std::to_string(seed() % 1000000u));
      if (!ec_ && std::filesystem::create_directory(candidate, ec_)) path_ = candidate;
    }
  }
  ~ScratchFolder() { Remove(); }
  // Clearing path_ makes the destructor's second call do nothing. The result is whether remove_all
  // reported no error.
  bool Remove() {
    if (!path_.empty()) std::filesystem::remove_all(path_, ec_);
    path_.clear();
    return !ec_;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::error_code ec_;
};

// Parent folders such as staging/maps are made first. Their error is ignored, because a failed
// open shows up in the flush result.
bool WriteText(const std::filesystem::path& path, const char* text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// Opens name through the manager and tells which mount served it: the
// directory or the pack, and the file's first line.
void ShowWinner(korvo::vfs::IVfsFileSystemManager* manager, const char* name, const char* order) {
  using korvo::vfs::kInvalidHandle;
  const korvo::vfs::VfsHandle file = manager->OpenFile(name, 0);
  if (file == kInvalidHandle) {
    std::printf("vfs: %s -> not found (%s)\n", name, order);
    return;
  }
  // A file counts as served by the pack when its handle's file system is the one registered for
  // the pack extension.
  const bool pack = manager->GetHandleFileSystem(file) ==
                    manager->GetFileSystem(korvo::vfs::IVfsFileSystemManager::kPackExtension);
  korvo::vfs::IVfsBuffer* content = manager->GetFileBuffer(file);
  // A missing buffer gives empty text.
  std::string text = content ? std::string(reinterpret_cast<const char*>(content->GetData()),
                                           static_cast<size_t>(content->GetSize()))
                             : std::string();
  // When there is no newline, find returns npos and the whole text is kept.
  text = text.substr(0, text.find('\n'));
  std::printf("vfs: %s -> %s (%s): \"%s\"\n", name, pack ? "pack" : "directory", order, text.c_str());
  manager->CloseFile(file);
}

// The manager's part of the demo: the pack built from staging, then the
// directory and the pack mounted and names opened in both orders. The
// manager is ended before the caller removes the files (a mounted pack
// stays open).
int DemoVfsSteps(const FactoryHost& host, const std::filesystem::path& dir, const std::filesystem::path& staging,
                 const std::string& pack) {
  using korvo::vfs::IVfsFileSystemManager;
  using korvo::vfs::kInvalidHandle;
  // The hold ends the manager on every return from this function, so the mounted pack is closed
  // before DemoVfs removes the folder.
  VfsManagerHold hold(host);
  IVfsFileSystemManager* manager = hold.get();
  if (!manager) return Fail(kExitFailure, "the file system manager could not be initialised");

  // The pack: a new root always created, filled with the staging files read
  // through a directory root.
  const korvo::vfs::VfsHandle source = manager->OpenRoot(staging.string().c_str(), korvo::vfs::kOpenReadOnly);
  const korvo::vfs::VfsHandle target = manager->OpenRoot(pack.c_str(), korvo::vfs::kOpenCreateAlways);
  int stored = 0;
  for (const char* name : {"readme.txt", "maps\\level1.txt"}) {
    // Owned releases each buffer at the end of its iteration. A file counts as stored only when
    // WriteFile returns more than zero.
    const korvo::vfs::Owned<korvo::vfs::IVfsBuffer> content(manager->ReadFile(source, name));
    if (content && manager->WriteFile(target, name, content.get()) > 0) ++stored;
  }
  manager->CloseRoot(source);
  // Closing the target root is what stores the pack, so only its result is checked.
  const bool closed = manager->CloseRoot(target) != 0;
  std::printf("demo.vfs built through the manager (new root in mode 3, WriteFile): %d files stored%s\n", stored,
              closed ? "" : ", but the pack could not be stored");
  if (stored != 2 || !closed) return Fail(kExitFailure, "the demo pack could not be built");

  std::printf("mounting the directory and the pack, both under no prefix:\n");
  // Both mounts use the empty prefix, so the same names resolve in both and the lookup order
  // decides which one answers.
  if (manager->Mount(dir.string().c_str(), "") == kInvalidHandle || manager->Mount(pack.c_str(), "") == kInvalidHandle)
    return Fail(kExitFailure, "the demo's directory or pack could not be mounted");
  ShowWinner(manager, "readme.txt", "default order");
  ShowWinner(manager, "maps/level1.txt", "default order");
  // Pack-first is set for two lookups and reset before the last one.
  manager->SetPackFirst(1);
  ShowWinner(manager, "readme.txt", "pack-first");
  ShowWinner(manager, "notes.txt", "pack-first");
  manager->SetPackFirst(0);
  ShowWinner(manager, "missing.txt", "default order");
  return kExitOk;
}

// A directory and a pack that both hold readme.txt, under one name space.
int DemoVfs(const FactoryHost& host) {
  std::printf("\n-- virtual file system (component 260): a directory and a pack under one name space\n");
  const std::vector<uint32_t> ids = host.ComponentIds();
  // A library without the manager skips this part and still succeeds.
  if (std::find(ids.begin(), ids.end(), korvo::vfs::IVfsFileSystemManager::kComponentId) == ids.end()) {
    std::printf("the file system manager is not offered by this library: skipped\n");
    return kExitOk;
  }
  ScratchFolder scratch;
  if (scratch.path().empty()) return Fail(kExitFailure, "no scratch folder could be made");
  const auto dir = scratch.path() / "dir", staging = scratch.path() / "staging";
  // readme.txt is in both places, notes.txt only in the directory, level1.txt only in the pack.
  if (!WriteText(dir / "readme.txt", "readme kept in the directory\n") ||
      !WriteText(dir / "notes.txt", "notes, only in the directory\n") ||
      !WriteText(staging / "readme.txt", "readme stored in the pack\n") ||
      !WriteText(staging / "maps" / "level1.txt", "level one, only in the pack\n"))
    return Fail(kExitFailure, "the demo's files could not be written");
  std::printf("four files written to a temporary folder: dir/{readme,notes}.txt, staging/{readme,maps/level1}.txt\n");
  const int status = DemoVfsSteps(host, dir, staging, (scratch.path() / "demo.vfs").string());
  // Removed explicitly here so the result can be reported; the destructor then finds nothing left
  // to remove.
  const bool removed = scratch.Remove();
  if (status == kExitOk) std::printf("temporary folder %s\n", removed ? "removed" : "could not be removed");
  return status;
}

}  // namespace

// The sink is set before the factory opens, so library output during loading is shown too. Each
// step runs only if all the earlier ones succeeded.
int RunDemo(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (!args.empty()) return Fail(kExitUsage, "demo takes no arguments (see korvo demo --help)");
  kp_debug_set_sink(ShowDebugOutput, nullptr);  // debugger output shown as "  | ..."

  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);
  std::printf("factory library: %s\n", host.factory_file().c_str());
  char config[4096];
  // A positive return means a path was written into config.
  std::printf("configuration: %s\n",
              host.factory()->GetConfigPath(config, sizeof config) > 0 ? config : "(none, defaults)");

  std::vector<uint32_t> ids = host.ComponentIds();
  std::printf("components registered: %zu:", ids.size());
  for (uint32_t id : ids) std::printf(" %u (%s)", id, ComponentClassName(id));
  std::printf("\n");

  int status = DemoAllocator(host);
  if (status == kExitOk) status = DemoTimers(host);
  if (status == kExitOk) status = DemoLibraryLifecycle(host);
  if (status == kExitOk) status = DemoVfs(host);
  std::fflush(stdout);
  // Debug output goes back to having no sink before the final line is printed.
  kp_debug_set_sink(nullptr, nullptr);
  if (status == kExitOk) std::printf("\ndemo finished\n");
  return status;
}

}  // namespace korvo_tool

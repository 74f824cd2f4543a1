// bench_pack.cpp -- pack file system figures: creating, mounting and loading 10,000 files against plain reads plus zlib,
// and adding files one by one to the existing pack against the unguarded write path.
//
// Runs as a host: the pack file system (259) and the file system manager
// (260) through the factory. The floor of loading is the least any loader
// must do: read each file's stored bytes from a native directory and
// inflate them into a buffer of known size. The floor of adding is the
// pack format's own write path with nothing held back, journalled or
// synced: every block written in place at once and the table stored at
// the end, as packs were written before changes became atomic. A crash
// part way through it can leave a pack that no longer opens.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "korvo/host/factory_host.h"
#include "korvo/host/vfs_manager_hold.h"
#include "korvo/pack/pack_file.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"

namespace {

// Heap bytes in use, counted over every operator new in the process (the
// component library's included), for the memory figure.
std::atomic<long long> g_heap{0};

}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = size;
  g_heap += static_cast<long long>(size);
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  // Through an integer: the compiler cannot see that p came from operator new.
  char* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) - 16);
  g_heap -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::VfsHandle;
using korvo_bench::Content;
using korvo_bench::kFiles;
using korvo_bench::Name;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

korvo::vfs::Owned<IVfsFileSystem> NewFs(korvo_tool::FactoryHost& host) {
  korvo::vfs::Owned<IVfsFileSystem> fs(static_cast<IVfsFileSystem*>(host.Create(IVfsFileSystem::kComponentIdPack)));
  if (fs && !fs->Init(nullptr)) return nullptr;
  return fs;
}

// What one run measures, for the report.
struct Figures {
  size_t total = 0;  // decoded bytes of every file
  double create_ms = 0;
  double mount_ms = 1e30;
  long long mount_bytes = 0;
  size_t name_bytes = 0;
  double load_ms = 1e30, floor_ms = 1e30;
  size_t checked = 0;
  // Adding small files one by one to the existing pack: through the
  // manager on one open root, and opening and closing the root for each
  // file; each against the unguarded write path doing the same.
  double adds_ms = 0, adds_floor_ms = 0;
  double reopen_adds_ms = 0, reopen_adds_floor_ms = 0;
};

constexpr int kAdds = 1000;        // added on one open root
constexpr int kReopenAdds = 200;   // added with the root opened and closed for each

std::string AddName(int i) { return "added\\f" + std::to_string(i) + ".txt"; }

std::string AddContent(int i) {
  std::string s = "added file " + std::to_string(i) + ": ";
  while (s.size() < 300) s += char('a' + (s.size() * 7 + i) % 26);
  return s;
}

// The unguarded path: the pack's blocks written in place at once through
// a storage that holds nothing back, the table stored when done. Files
// from first to first + count, in batches of per_open files per opening.
bool AddUnguarded(const std::string& pack_path, int first, int count, int per_open) {
  using namespace korvo::vfs;
  for (int at = first; at < first + count; at += per_open) {
    const kp_file_t file = kp_file_open(pack_path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
    if (file == KP_INVALID_FILE) return false;
    BorrowedFilePackStorage storage(file);
    PackOptions options;
    options.writable = true;
    options.path = pack_path;
    PackFile pack(storage, options);
    bool ok = pack.Open();
    PackFdtRecord* dir = nullptr;
    for (PackFdtRecord* r = pack.fdt().first(); ok && r; r = r->next)
      if (r->IsDirectory() && r->name == "added") dir = r;
    if (ok && !dir) dir = pack.fdt().Append(nullptr, "added", kPackKindDirectory);
    for (int i = at; ok && i < at + per_open && i < first + count; ++i) {
      // The same zlib step the component's default filter takes.
      const std::string content = AddContent(i);
      uLongf n = compressBound(static_cast<uLong>(content.size()));
      std::vector<uint8_t> z(n);
      compress(z.data(), &n, reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()));
      PackFdtRecord* r = pack.fdt().Append(dir, "f" + std::to_string(i) + ".txt", kPackKindFile);
      ok = r && pack.WriteData(*r, z.data(), static_cast<uint32_t>(n));
      if (ok) r->fixed.decodedSize = static_cast<uint32_t>(content.size());
    }
    ok = ok && pack.Store();
    kp_file_close(file);
    if (!ok) return false;
  }
  return true;
}

// The same files added through the manager.
bool AddThroughManager(korvo_tool::FactoryHost& host, korvo::vfs::IVfsFileSystemManager* manager,
                       const std::string& pack_path, int first, int count, int per_open) {
  for (int at = first; at < first + count; at += per_open) {
    const VfsHandle root = manager->OpenRoot(pack_path.c_str(), korvo::vfs::kOpenExisting);
    if (root == kInvalidHandle) return false;
    bool ok = true;
    for (int i = at; ok && i < at + per_open && i < first + count; ++i) {
      const std::string content = AddContent(i);
      const korvo::vfs::Owned<IVfsBuffer> buffer(static_cast<IVfsBuffer*>(host.Create(IVfsBuffer::kComponentId)));
      ok = buffer && buffer->Init(static_cast<int32_t>(content.size()), static_cast<int32_t>(content.size()));
      if (ok) std::memcpy(buffer->GetData(), content.data(), content.size());
      ok = ok && manager->WriteFile(root, AddName(i).c_str(), buffer.get()) > 0;
    }
    if (manager->CloseRoot(root) == 0 || !ok) return false;
  }
  return true;
}

// Adds to copies of the pack both ways, best of three rounds each.
bool MeasureAdds(korvo_tool::FactoryHost& host, const fs::path& work, Figures* figures) {
  korvo_tool::VfsManagerHold hold(host);
  if (!hold.get()) {
    std::fprintf(stderr, "bench_pack: the file system manager (260) could not be created\n");
    return false;
  }
  const fs::path pack = work / "bench.vfs";
  figures->adds_ms = figures->adds_floor_ms = figures->reopen_adds_ms = figures->reopen_adds_floor_ms = 1e30;
  for (int round = 0; round < 3; ++round) {
    struct Way {
      double* ms;
      int count, per_open;
      bool manager;
    } ways[] = {{&figures->adds_ms, kAdds, kAdds, true},
                {&figures->adds_floor_ms, kAdds, kAdds, false},
                {&figures->reopen_adds_ms, kReopenAdds, 1, true},
                {&figures->reopen_adds_floor_ms, kReopenAdds, 1, false}};
    for (const Way& way : ways) {
      const std::string copy = (work / "adds.vfs").string();
      fs::copy_file(pack, copy, fs::copy_options::overwrite_existing);
      const auto t = Clock::now();
      const bool ok = way.manager ? AddThroughManager(host, hold.get(), copy, 0, way.count, way.per_open)
                                  : AddUnguarded(copy, 0, way.count, way.per_open);
      if (!ok) {
        std::fprintf(stderr, "bench_pack: adding one by one failed\n");
        return false;
      }
      *way.ms = std::min(*way.ms, Ms(t));
    }
  }
  return true;
}

// Writes the pack and the floor's files into work and measures them. The
// file systems are given back on every way out, the mounted one first.
bool Measure(korvo_tool::FactoryHost& host, const fs::path& work, Figures* figures) {
  const std::string pack_path = (work / "bench.vfs").string();

  std::mt19937 gen(korvo_bench::kContentSeed);
  std::vector<std::string> contents(kFiles);
  for (auto& c : contents) {
    c = Content(gen);
    figures->total += c.size();
  }

  const korvo::vfs::Owned<IVfsFileSystem> packfs = NewFs(host);
  if (!packfs) {
    std::fprintf(stderr, "bench_pack: the pack file system (259) could not be created\n");
    return false;
  }
  // Creation.
  auto t = Clock::now();
  VfsHandle pack = packfs->OpenPack(pack_path.c_str(), korvo::vfs::kOpenCreateAlways);
  for (int i = 0; i < kFiles; ++i) {
    const korvo::vfs::Owned<IVfsBuffer> buffer(static_cast<IVfsBuffer*>(host.Create(IVfsBuffer::kComponentId)));
    buffer->Init(static_cast<int32_t>(contents[i].size()), static_cast<int32_t>(contents[i].size()));
    std::memcpy(buffer->GetData(), contents[i].data(), contents[i].size());
    if (packfs->WriteFile(pack, Name(i).c_str(), buffer.get()) <= 0) {
      std::fprintf(stderr, "bench_pack: cannot store %s\n", Name(i).c_str());
      return false;
    }
  }
  packfs->ClosePack(pack);
  figures->create_ms = Ms(t);

  // The floor's files: the same stored bytes, one native file each.
  std::vector<std::string> native(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    uLongf n = compressBound(static_cast<uLong>(contents[i].size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(contents[i].data()),
             static_cast<uLong>(contents[i].size()));
    z.resize(n);
    native[i] = (work / "native" / ("f" + std::to_string(i))).string();
    FILE* f = std::fopen(native[i].c_str(), "wb");
    std::fwrite(z.data(), 1, z.size(), f);
    std::fclose(f);
  }

  // Mount: best of several fresh mounts; memory measured on the last.
  korvo::vfs::Owned<IVfsFileSystem> mounted;
  for (int run = 0; run < 5; ++run) {
    mounted.reset();  // the last mount goes before the next is made
    mounted = NewFs(host);
    const long long before = g_heap.load();
    t = Clock::now();
    if (!mounted || mounted->MountPack(pack_path.c_str(), "data") == kInvalidHandle) {
      std::fprintf(stderr, "bench_pack: mount failed\n");
      return false;
    }
    figures->mount_ms = std::min(figures->mount_ms, Ms(t));
    figures->mount_bytes = g_heap.load() - before;
  }
  for (int i = 0; i < kFiles; ++i) figures->name_bytes += std::string("data\\").size() + Name(i).size();

  // Loading every file by name, against the floor; best of three each.
  std::vector<uint8_t> stored, out;
  for (int run = 0; run < 3; ++run) {
    t = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "data\\" + Name(i);
      VfsHandle file = mounted->OpenFile(name.c_str(), 0);
      IVfsBuffer* b = mounted->GetFileBuffer(file);
      if (!b || static_cast<size_t>(b->GetSize()) != contents[i].size()) {
        std::fprintf(stderr, "bench_pack: %s loaded wrong\n", name.c_str());
        return false;
      }
      figures->checked += static_cast<size_t>(b->GetData()[0]);
      mounted->CloseFile(file);
    }
    figures->load_ms = std::min(figures->load_ms, Ms(t));

    t = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
      FILE* f = std::fopen(native[i].c_str(), "rb");
      std::fseek(f, 0, SEEK_END);
      const long n = std::ftell(f);
      std::fseek(f, 0, SEEK_SET);
      stored.resize(static_cast<size_t>(n));
      const size_t got = std::fread(stored.data(), 1, stored.size(), f);
      std::fclose(f);
      out.resize(contents[i].size());
      uLongf produced = static_cast<uLongf>(out.size());
      if (uncompress(out.data(), &produced, stored.data(), static_cast<uLong>(got)) != Z_OK) return false;
      figures->checked += out[0];
    }
    figures->floor_ms = std::min(figures->floor_ms, Ms(t));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "korvo_bench_pack";
  korvo_tool::FactoryHost host;
  std::string error;
  if (!host.Open("", &error)) {
    std::fprintf(stderr, "bench_pack: %s\n", error.c_str());
    return 1;
  }
  fs::remove_all(work);
  fs::create_directories(work / "native");
  Figures figures;
  if (!Measure(host, work, &figures) || !MeasureAdds(host, work, &figures)) return 1;
  fs::remove_all(work);

  const double per_file = static_cast<double>(figures.mount_bytes) / kFiles;
  const long long beyond = figures.mount_bytes - static_cast<long long>(figures.name_bytes);
  const double beyond_name = static_cast<double>(beyond) / kFiles;
  std::printf("pack of %d files, %.1f MiB decoded\n", kFiles, static_cast<double>(figures.total) / (1 << 20));
  std::printf("create:        %9.1f ms\n", figures.create_ms);
  std::printf("mount:         %9.2f ms   (goal < 20 ms)\n", figures.mount_ms);
  std::printf("memory/file:   %9.1f bytes mounted, %.1f beyond its name (goal < 200)\n", per_file, beyond_name);
  std::printf("load by name:  %9.1f ms\n", figures.load_ms);
  std::printf("floor:         %9.1f ms   (native reads + uncompress)\n", figures.floor_ms);
  std::printf("load / floor:  %9.2f x    (goal <= 1.3)\n", figures.load_ms / figures.floor_ms);
  std::printf("add %d, one root:      %9.1f ms   (unguarded %.1f ms: %.2f x, goal <= 2)\n", kAdds, figures.adds_ms,
              figures.adds_floor_ms, figures.adds_ms / figures.adds_floor_ms);
  std::printf("add %d, root per file: %9.1f ms   (unguarded %.1f ms: %.2f x; %.2f ms a file)\n", kReopenAdds,
              figures.reopen_adds_ms, figures.reopen_adds_floor_ms, figures.reopen_adds_ms / figures.reopen_adds_floor_ms,
              figures.reopen_adds_ms / kReopenAdds);
  std::printf("(checksum %zu)\n", figures.checked);
  return 0;
}

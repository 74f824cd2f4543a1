// bench_vfs.cpp -- file system manager figures: opening 10,000 files by name from a mounted pack and a mounted directory, against PhysFS over a zip and plain native reads.
//
// Runs as a host: the file system manager (260) through the factory. The
// same files (bench_files.h) are laid out once in a work folder, kept for
// later runs: a directory, a pack and a zip archive written here with zlib.
// Every pass opens, reads and closes each file by name. The manager's cache
// limits are 0, so a closed file leaves the cache at once and every pass
// reads and decodes every file again, as PhysFS and the native reads do.
#include <physfs.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench_files.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "korvo/host/factory_host.h"
#include "korvo/host/vfs_manager_hold.h"

namespace {

namespace fs = std::filesystem;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::IVfsFileSystemManager;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::VfsHandle;
using korvo_bench::kFiles;
using Clock = std::chrono::steady_clock;

constexpr int kPasses = 7;
// Written last into the work folder: its presence means the three layouts
// are complete and hold this file set.
constexpr const char* kStampName = "complete";
constexpr const char* kStampText = "bench_vfs file set 1: 10000 files, seed 12345\n";

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

bool WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// ---- the zip archive: stored entries are raw deflate streams -------------

void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Raw deflate (no zlib header) at zlib's default level, the level the
// pack's filter uses, so both archives hold streams of the same cost.
bool RawDeflate(const std::string& in, std::string* out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out->resize(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  z.avail_out = static_cast<uInt>(out->size());
  const int rc = deflate(&z, Z_FINISH);
  out->resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// A zip archive of every file: local header and data per entry, then the
// central directory and its end record. No zip64: the set stays far below
// 4 GiB and 65,535 entries.
bool WriteZip(const fs::path& path, const std::vector<std::string>& names, const std::vector<std::string>& contents) {
  constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
  constexpr uint32_t kVersion = 20, kDeflate = 8, kTime = 0, kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string central, head, data;
  uint64_t offset = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!RawDeflate(contents[i], &data)) return false;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(contents[i].data()), static_cast<uInt>(contents[i].size())));
    const auto name_len = static_cast<uint32_t>(names[i].size());
    head.clear();
    Put32(&head, kLocalSig);
    Put16(&head, kVersion);
    Put16(&head, 0);  // flags
    Put16(&head, kDeflate);
    Put16(&head, kTime);
    Put16(&head, kDate);
    Put32(&head, crc);
    Put32(&head, static_cast<uint32_t>(data.size()));
    Put32(&head, static_cast<uint32_t>(contents[i].size()));
    Put16(&head, name_len);
    Put16(&head, 0);  // extra field length
    head += names[i];

    Put32(&central, kCentralSig);
    Put16(&central, kVersion);  // made by
    Put16(&central, kVersion);  // needed
    Put16(&central, 0);
    Put16(&central, kDeflate);
    Put16(&central, kTime);
    Put16(&central, kDate);
    Put32(&central, crc);
    Put32(&central, static_cast<uint32_t>(data.size()));
    Put32(&central, static_cast<uint32_t>(contents[i].size()));
    Put16(&central, name_len);
    Put16(&central, 0);  // extra field length
    Put16(&central, 0);  // comment length
    Put16(&central, 0);  // disk number
    Put16(&central, 0);  // internal attributes
    Put32(&central, 0);  // external attributes
    Put32(&central, static_cast<uint32_t>(offset));
    central += names[i];

    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    offset += head.size() + data.size();
    if (offset > UINT32_MAX) return false;
  }
  std::string end;
  Put32(&end, kEndSig);
  Put16(&end, 0);  // this disk
  Put16(&end, 0);  // disk of the central directory
  Put16(&end, static_cast<uint32_t>(names.size()));
  Put16(&end, static_cast<uint32_t>(names.size()));
  Put32(&end, static_cast<uint32_t>(central.size()));
  Put32(&end, static_cast<uint32_t>(offset));
  Put16(&end, 0);  // comment length
  out.write(central.data(), static_cast<std::streamsize>(central.size()));
  out.write(end.data(), static_cast<std::streamsize>(end.size()));
  return static_cast<bool>(out.flush());
}

// ---- the work folder ------------------------------------------------------

struct Layout {
  fs::path dir, pack, zip, stamp;
  explicit Layout(const fs::path& work)
      : dir(work / "dir"), pack(work / "bench.vfs"), zip(work / "bench.zip"), stamp(work / kStampName) {}
};

bool Reusable(const Layout& layout) {
  std::ifstream in(layout.stamp, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return text == kStampText;
}

// The pack is written through the pack file system (259) on its own.
bool WritePack(korvo_tool::FactoryHost& host, const fs::path& path, const std::vector<std::string>& contents) {
  const korvo::vfs::Owned<IVfsFileSystem> packfs(
      static_cast<IVfsFileSystem*>(host.Create(IVfsFileSystem::kComponentIdPack)));
  if (!packfs) return false;
  bool ok = packfs->Init(nullptr) != 0;
  const VfsHandle pack = ok ? packfs->OpenPack(path.string().c_str(), korvo::vfs::kOpenCreateAlways) : kInvalidHandle;
  ok = pack != kInvalidHandle;
  for (int i = 0; ok && i < kFiles; ++i) {
    const korvo::vfs::Owned<IVfsBuffer> buffer(static_cast<IVfsBuffer*>(host.Create(IVfsBuffer::kComponentId)));
    const auto n = static_cast<int32_t>(contents[i].size());
    ok = buffer && buffer->Init(n, n);
    if (ok) {
      std::memcpy(buffer->GetData(), contents[i].data(), contents[i].size());
      ok = packfs->WriteFile(pack, korvo_bench::Name(i).c_str(), buffer.get()) > 0;
    }
  }
  if (pack != kInvalidHandle) ok = packfs->ClosePack(pack) && ok;
  return ok;
}

bool BuildWork(korvo_tool::FactoryHost& host, const Layout& layout, const std::vector<std::string>& contents) {
  std::error_code ec;
  // Only what this program lays out is removed: the folder may be the user's.
  fs::remove(layout.stamp, ec);
  fs::remove_all(layout.dir, ec);
  fs::remove(layout.pack, ec);
  fs::remove(layout.zip, ec);
  std::vector<std::string> slashed(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    slashed[i] = Slashed(korvo_bench::Name(i));
    const fs::path file = layout.dir / slashed[i];
    fs::create_directories(file.parent_path(), ec);
    if (!WriteWhole(file, contents[i])) {
      std::fprintf(stderr, "bench_vfs: cannot write %s\n", file.string().c_str());
      return false;
    }
  }
  if (!WritePack(host, layout.pack, contents)) {
    std::fprintf(stderr, "bench_vfs: cannot write the pack %s\n", layout.pack.string().c_str());
    return false;
  }
  if (!WriteZip(layout.zip, slashed, contents)) {
    std::fprintf(stderr, "bench_vfs: cannot write the zip %s\n", layout.zip.string().c_str());
    return false;
  }
  return WriteWhole(layout.stamp, kStampText);
}

// ---- the contenders -------------------------------------------------------

// One way of opening, reading and closing a file by its index. Each gives
// the file's bytes to the check, which the timed passes skip.
struct Reader {
  const char* label;
  std::function<void()> prepare;  // run before each pass, outside the clock
  std::function<bool(int i, uint64_t* sum, const std::string* expect)> read;
  std::vector<double> ms;
};

bool Same(const uint8_t* data, size_t size, const std::string* expect) {
  return !expect || (size == expect->size() && std::memcmp(data, expect->data(), size) == 0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "korvo_bench_vfs";
  korvo_tool::FactoryHost host;
  std::string error;
  if (!host.Open("", &error)) {
    std::fprintf(stderr, "bench_vfs: %s\n", error.c_str());
    return 1;
  }

  std::mt19937 gen(korvo_bench::kContentSeed);
  std::vector<std::string> contents(kFiles);
  size_t total = 0;
  for (auto& c : contents) {
    c = korvo_bench::Content(gen);
    total += c.size();
  }
  const Layout layout(work);
  const bool reused = Reusable(layout);
  std::error_code ec;
  fs::create_directories(work, ec);
  auto t = Clock::now();
  if (!reused && !BuildWork(host, layout, contents)) return 1;
  const double build_ms = reused ? 0 : Ms(t);

  std::vector<std::string> vfs_names(kFiles), zip_names(kFiles), native_paths(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    vfs_names[i] = korvo_bench::Name(i);
    zip_names[i] = Slashed(vfs_names[i]);
    native_paths[i] = (layout.dir / zip_names[i]).string();
  }

  // PhysFS over the zip.
  if (!PHYSFS_init(argv[0]) || !PHYSFS_mount(layout.zip.string().c_str(), nullptr, 1)) {
    std::fprintf(stderr, "bench_vfs: PhysFS cannot mount %s: %s\n", layout.zip.string().c_str(),
                 PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    return 1;
  }

  // The manager, with the directory and the pack both mounted under no
  // prefix: the same names reach the directory in the default order and
  // the pack with pack-first set.
  korvo_tool::VfsManagerHold hold(host);
  IVfsFileSystemManager* const manager = hold.get();
  if (manager) {
    manager->SetCacheLimits(0, 0);
    if (manager->Mount(layout.dir.string().c_str(), "") == kInvalidHandle ||
        manager->Mount(layout.pack.string().c_str(), "") == kInvalidHandle) {
      std::fprintf(stderr, "bench_vfs: the manager cannot mount the work folder's directory and pack\n");
      return 1;
    }
  } else {
    std::fprintf(stderr, "bench_vfs: the file system manager (260) cannot be created: its rows are left out\n");
  }
  IVfsFileSystem* pack_fs = manager ? manager->GetFileSystem(IVfsFileSystemManager::kPackExtension) : nullptr;

  // The manager opens by name; the owner of the handle tells which mount
  // served the file, so the check also proves the order took effect.
  auto via_manager = [&](int32_t pack_first) {
    return [&, pack_first](int i, uint64_t* sum, const std::string* expect) {
      const VfsHandle file = manager->OpenFile(vfs_names[i].c_str(), 0);
      if (file == kInvalidHandle) return false;
      bool ok = true;
      if (expect) ok = (manager->GetHandleFileSystem(file) == pack_fs) == (pack_first != 0);
      IVfsBuffer* b = manager->GetFileBuffer(file);
      ok = ok && b && Same(b->GetData(), static_cast<size_t>(b->GetSize()), expect);
      if (ok) *sum += static_cast<uint64_t>(b->GetSize()) + b->GetData()[b->GetSize() / 2];
      manager->CloseFile(file);
      return ok;
    };
  };
  auto via_physfs = [&](int i, uint64_t* sum, const std::string* expect) {
    PHYSFS_File* f = PHYSFS_openRead(zip_names[i].c_str());
    if (!f) return false;
    const PHYSFS_sint64 n = PHYSFS_fileLength(f);
    bool ok = n >= 0;
    std::unique_ptr<uint8_t[]> data(new uint8_t[ok ? static_cast<size_t>(n) : 0]);
    ok = ok && PHYSFS_readBytes(f, data.get(), static_cast<PHYSFS_uint64>(n)) == n;
    PHYSFS_close(f);
    ok = ok && Same(data.get(), static_cast<size_t>(n), expect);
    if (ok) *sum += static_cast<uint64_t>(n) + data[static_cast<size_t>(n) / 2];
    return ok;
  };
  // What a host writes without any library: open, size, read whole, close.
  auto via_native = [&](int i, uint64_t* sum, const std::string* expect) {
    std::FILE* f = std::fopen(native_paths[i].c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long n = std::ftell(f);
    ok = ok && n >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    std::unique_ptr<uint8_t[]> data(new uint8_t[ok ? static_cast<size_t>(n) : 0]);
    ok = ok && std::fread(data.get(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    std::fclose(f);
    ok = ok && Same(data.get(), static_cast<size_t>(n), expect);
    if (ok) *sum += static_cast<uint64_t>(n) + data[static_cast<size_t>(n) / 2];
    return ok;
  };

  auto pack_first = [&](int32_t flag) { return [&, flag] { manager->SetPackFirst(flag); }; };
  auto nothing = [] {};
  std::vector<Reader> readers;
  if (manager) readers.push_back({"manager, pack mounted", pack_first(1), via_manager(1), {}});
  readers.push_back({"PhysFS, zip", nothing, via_physfs, {}});
  if (manager) readers.push_back({"manager, directory mounted", pack_first(0), via_manager(0), {}});
  readers.push_back({"native std::FILE reads", nothing, via_native, {}});

  // One checking pass, which also warms the page cache; then timed passes,
  // the contenders taking turns within each pass.
  uint64_t sum = 0;
  for (Reader& r : readers) {
    r.prepare();
    for (int i = 0; i < kFiles; ++i) {
      if (!r.read(i, &sum, &contents[i])) {
        std::fprintf(stderr, "bench_vfs: %s: %s read wrong%s\n", r.label, vfs_names[i].c_str(),
                     reused ? " (remove the work folder if it is stale)" : "");
        return 1;
      }
    }
  }
  int failed = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (Reader& r : readers) {
      r.prepare();
      t = Clock::now();
      for (int i = 0; i < kFiles; ++i) failed += r.read(i, &sum, nullptr) ? 0 : 1;
      r.ms.push_back(Ms(t));
    }
  }
  if (failed) {
    std::fprintf(stderr, "bench_vfs: %d reads failed in the timed passes\n", failed);
    return 1;
  }
  PHYSFS_deinit();

  std::printf("bench_vfs: %d files, %.1f MiB, work folder %s (%s)\n", kFiles, static_cast<double>(total) / (1 << 20),
              work.string().c_str(), reused ? "reused" : "built");
  if (!reused) std::printf("building the directory, pack and zip: %.0f ms\n", build_ms);
  std::printf("each pass opens, reads and closes every file by name; manager cache limits 0/0, so every pass\n"
              "reads and decodes each file again; median [best] of %d passes\n",
              kPasses);
  // The machine may be shared: the best pass shows the cost with the least
  // interference, the median what a run meets.
  double median[4] = {0, 0, 0, 0}, best[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < readers.size(); ++k) {
    const Reader& r = readers[k];
    median[k] = Median(r.ms);
    best[k] = *std::min_element(r.ms.begin(), r.ms.end());
    std::printf("  %-28s %8.1f ms [%7.1f]  %6.2f us/file\n", r.label, median[k], best[k], median[k] * 1000.0 / kFiles);
  }
  if (manager) {
    std::printf("manager/pack vs PhysFS/zip:   %5.2f x [%5.2f]   (goal <= 1.0)\n", median[0] / median[1], best[0] / best[1]);
    std::printf("manager/directory vs native:  %5.2f x [%5.2f]   (goal <= 1.2)\n", median[2] / median[3], best[2] / best[3]);
  }
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sum));
  return manager ? 0 : 1;
}

// bench_files.h -- the file set the VFS benchmarks load: 10,000 names and their mixed content, the same every run.
#ifndef KORVO_BENCH_VFS_BENCH_FILES_H
#define KORVO_BENCH_VFS_BENCH_FILES_H

#include <cstdio>
#include <random>
#include <string>

namespace korvo_bench {

constexpr int kFiles = 10000;
// Seed of the generator that Content draws from, file 0 first.
constexpr unsigned kContentSeed = 12345;

// One file of 1 to 64 KiB: words (compress well) with stretches of noise
// (do not). Successive calls on one generator give the files in order.
inline std::string Content(std::mt19937& gen) {
  static const char* const kWords[] = {"terrain", "sprite", "vertex ", "shader", "npc_", "quest\n", "0x1f ", "map"};
  const size_t size = 1024 + gen() % (63 * 1024 + 1);
  std::string s;
  s.reserve(size);
  while (s.size() < size) {
    if (gen() % 4 == 0) {
      for (int i = 0; i < 64; ++i) s += static_cast<char>(gen());
    } else {
      s += kWords[gen() % 8];
    }
  }
  s.resize(size);
  return s;
}

// The virtual name of file i: 50 directories of 4 subdirectories each.
inline std::string Name(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "dir%02d\\sub%d\\file%05d.dat", i % 50, (i / 50) % 4, i);
  return name;
}

}  // namespace korvo_bench

#endif

// temp_dir.h -- a fresh directory under the system's temporary folder,
// removed with everything in it when the object goes.
#ifndef KORVO_TESTS_TEMP_DIR_H
#define KORVO_TESTS_TEMP_DIR_H

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korvo_test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("korvo-test-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

  // Writes a file (directories made on the way); returns its full path.
  std::string Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a symbolic link at link to target (a directory's when directory);
// false where the host or its file system makes none (Windows without the
// right to, Wine), for tests to skip.
inline bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link, bool directory) {
  std::error_code ec;
  if (directory)
    std::filesystem::create_directory_symlink(target, link, ec);
  else
    std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

// path with each '/' written as the host's own separator, for comparing
// with a path the library joined itself.
inline std::string HostSeparators(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

// Whether the file system under dir tells names apart by case.
inline bool CaseSensitiveDisk(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / "korvo-case-probe";
  { std::ofstream(probe) << "x"; }
  std::error_code ec;
  const bool sensitive = !std::filesystem::exists(dir / "KORVO-CASE-PROBE", ec);
  std::filesystem::remove(probe, ec);
  return sensitive;
}

inline bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace korvo_test

#endif

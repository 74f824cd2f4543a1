// native_file.cpp -- whole-file reads through stdio: a stream reading a
// directory throws from deep inside its buffer, stdio answers with errno.
#include "native_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "failure_cause.h"

namespace korvo_tool {

std::string ReadNativeFile(const std::string& path, std::string* out) try {
  // Checked first: opening a directory for reading succeeds here.
  std::string problem = NativeFileProblem(path);
  if (!problem.empty()) return problem;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return ErrnoCause(errno);
  out->clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) out->reserve(static_cast<size_t>(size));  // one allocation, not a doubling series
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) out->append(chunk, n);
  if (std::ferror(file.get())) return ErrnoCause(errno);
  return std::string();
} catch (const std::bad_alloc&) {
  out->clear();
  out->shrink_to_fit();
  return "out of memory";
}

std::string WriteNativeFile(const std::filesystem::path& path, const std::string& content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return ErrnoCause(ec.value());
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "wb"), std::fclose);
  if (!file) return ErrnoCause(errno);
  if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() || std::fflush(file.get()) != 0)
    return ErrnoCause(errno);
  return std::string();
}

}  // namespace korvo_tool

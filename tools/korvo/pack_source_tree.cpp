// pack_source_tree.cpp -- walking and checking create's source tree.
#include "pack_source_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "failure_cause.h"
#include "korvo/base/ascii.h"
#include "korvo/pack/pack_path.h"

namespace korvo_tool {
namespace {

namespace fs = std::filesystem;

// Longest path the pack file system takes; a longer one would be cut.
constexpr size_t kPackMaxPath = 259;

// Why a pack cannot hold a name as it is, or empty. Paths are cut at a
// tab or line break and lose trailing blanks, a backslash splits a name,
// and the rest is what the client's own file system refuses.
std::string NameProblem(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || std::string("\\<>:\"|?*").find(static_cast<char>(c)) != std::string::npos)
      return "name refused (it holds a character a pack name cannot hold)";
  if (name.back() == ' ' || name.back() == '.') return "name refused (it ends with a blank or a dot)";
  return std::string();
}

}  // namespace

std::vector<PackSourceEntry> ScanPackSource(const fs::path& top, std::vector<std::string>* problems) {
  std::vector<PackSourceEntry> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
    PackSourceEntry entry;
    entry.native = it->path();
    entry.directory = it->is_directory(ec);
    if (!entry.directory && !it->is_regular_file(ec)) continue;
    entry.pack_path = korvo::vfs::PackPathFromGeneric(fs::relative(entry.native, top, ec).generic_string());
    entries.push_back(std::move(entry));
  }
  if (ec) problems->push_back(top.string() + ": " + ErrnoCause(ec.value()));
  std::sort(entries.begin(), entries.end(),
            [](const PackSourceEntry& a, const PackSourceEntry& b) { return a.native < b.native; });

  // The first entry of each folder's lower-case name, to name both of a clash.
  std::map<std::pair<fs::path, std::string>, const PackSourceEntry*> seen;
  for (const PackSourceEntry& entry : entries) {
    const std::string name = entry.native.filename().string();
    const std::string where = entry.native.string() + ": ";
    std::string problem = NameProblem(name);
    if (problem.empty() && entry.pack_path.size() + (entry.directory ? 1 : 0) > kPackMaxPath)
      problem = "name refused (the path is longer than " + std::to_string(kPackMaxPath) + " characters)";
    if (!problem.empty()) problems->push_back(where + problem);
    const auto [first, added] = seen.emplace(std::make_pair(entry.native.parent_path(), korvo::AsciiLower(name)), &entry);
    if (!added)
      problems->push_back(first->second->native.string() + " and " + name +
                          ": name refused (a pack keeps names without regard to case)");
    if (!entry.directory) {
      std::FILE* file = std::fopen(entry.native.string().c_str(), "rb");
      if (!file) problems->push_back(where + ErrnoCause(errno));
      else std::fclose(file);
    }
  }
  return entries;
}

}  // namespace korvo_tool

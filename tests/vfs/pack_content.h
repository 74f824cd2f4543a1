// pack_content.h -- a pack's entries as an independent reader sees them, for tests that compare packs before and after.
#ifndef KORVO_TESTS_VFS_PACK_CONTENT_H
#define KORVO_TESTS_VFS_PACK_CONTENT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korvo/pack/pack_file.h"

namespace korvo_test {

// Every entry of a pack: a file's path gives its stored size, a digest of
// its stored bytes and its decoded size; a directory's path (ending in a
// backslash) nothing. {"<unreadable>": why} when the pack does not open or
// a file does not read.
using PackContent = std::map<std::string, std::string>;

inline PackContent ReadPack(const std::string& path) {
  using namespace korvo::vfs;
  FilePackStorage storage;
  if (!storage.Open(path, PackFileMode::kRead)) return {{"<unreadable>", "open"}};
  PackOptions options;
  options.access = PackAccess::kMounted;
  options.path = path;
  PackFile pack(storage, options);
  if (!pack.Open()) return {{"<unreadable>", "table"}};
  PackContent content;
  for (size_t i = 0; i < pack.fdt().size(); ++i) {
    const PackFdtRecord* r = pack.fdt().at(i);
    if (r->IsDirectory()) {
      content[r->Path() + "\\"] = "";
      continue;
    }
    std::vector<uint8_t> data;
    if (!pack.ReadData(*r, &data)) return {{"<unreadable>", r->Path()}};
    content[r->Path()] = std::to_string(data.size()) + "#" +
                         std::to_string(std::hash<std::string>{}(std::string(data.begin(), data.end()))) + "|" +
                         std::to_string(r->fixed.decodedSize);
  }
  return content;
}

}  // namespace korvo_test

#endif

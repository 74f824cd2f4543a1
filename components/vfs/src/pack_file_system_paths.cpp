// pack_file_system_paths.cpp -- the FDT path walk of the pack file system.
#include "pack_file_system_paths.h"

#include <algorithm>
#include <string_view>

#include "korvo/base/ascii.h"
#include "pack_file_system_messages.h"
#include "vfs_paths.h"

namespace korvo::vfs {
namespace {

// The entry of the sibling list starting at first named [name, name + length).
PackFdtRecord* FindSibling(PackFdtRecord* first, const char* name, size_t length) {
  for (PackFdtRecord* r = first; r; r = r->next)
    if (EqualPackNames(std::string_view(name, length), r->name)) return r;
  return nullptr;
}

bool NamesDirectory(std::string_view path) { return !path.empty() && path.back() == '\\'; }

// What keeps the names of path from pos on from becoming entries: the
// whole path is bounded, the names already there are not judged (packs
// written elsewhere may hold any). A problem is reported, naming the path,
// and left as the thread's last error.
PackNameProblem Uncreatable(const std::string& path, size_t pos) {
  PackNameProblem problem = PackNameProblem::kPathTooLong;
  if (path.size() <= kPackMaxPathLength) problem = CheckPackEntryPath(std::string_view(path).substr(pos));
  if (problem == PackNameProblem::kNone) return problem;
  using packfs::kVfsSource;
  VFS_REFUSE(packfs::Sink(), KP_ERROR_BAD_NAME, kVfsFmtNameRefused, path.c_str(), PackNameProblemText(problem));
  return problem;
}

}  // namespace

bool EqualPackNames(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Both names agree up to here, and no letter is a lead byte, so a
    // character starts at i in both.
    if (IsPackLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

bool EqualPackPaths(std::string_view a, std::string_view b) {
  // Both walked name by name; a trailing separator is a name of its own
  // kind (a directory), so it must match too.
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    i = std::min(a.find_first_not_of('\\', i), a.size());
    j = std::min(b.find_first_not_of('\\', j), b.size());
    if (i == a.size() || j == b.size())
      return i == a.size() && j == b.size() && NamesDirectory(a) == NamesDirectory(b);
    const size_t a_end = std::min(a.find('\\', i), a.size());
    const size_t b_end = std::min(b.find('\\', j), b.size());
    if (!EqualPackNames(a.substr(i, a_end - i), b.substr(j, b_end - j))) return false;
    i = a_end;
    j = b_end;
  }
}

PackFdtRecord* WalkPackPath(PackFdt& fdt, const std::string& path, bool create, PackNameProblem* refused) {
  PackNameProblem unused = PackNameProblem::kNone;
  PackNameProblem& problem = refused ? *refused : unused;
  problem = PackNameProblem::kNone;
  size_t pos = path.find_first_not_of('\\');
  if (pos == std::string::npos) {
    if (create) problem = Uncreatable(path, 0);  // no name to create: refused as empty
    return nullptr;
  }
  PackFdtRecord* parent = nullptr;
  PackFdtRecord* level = fdt.first();
  bool created = false;
  for (;;) {
    const size_t separator = path.find('\\', pos);
    const bool directory = separator != std::string::npos;
    const size_t length = (directory ? separator : path.size()) - pos;
    PackFdtRecord* match = FindSibling(level, path.data() + pos, length);
    if (match) {
      if (directory ? !match->IsDirectory() : !match->IsFile()) return nullptr;
    } else if (create) {
      // Before the first entry is added, the rest of the path is checked
      // whole: a refused name leaves no directory behind.
      if (!created && (problem = Uncreatable(path, pos)) != PackNameProblem::kNone) return nullptr;
      created = true;
      match = fdt.Append(parent, path.substr(pos, length), directory ? kPackKindDirectory : kPackKindFile);
      if (!match) return nullptr;
    } else {
      return nullptr;
    }
    if (!directory) return match;
    pos = path.find_first_not_of('\\', separator);
    if (pos == std::string::npos) return match;
    parent = match;
    level = match->child;
  }
}

}  // namespace korvo::vfs

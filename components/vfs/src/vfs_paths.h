// vfs_paths.h -- path texts as every VFS unit takes them: normalised, folded, joined, tested for a directory.
//
// VFS paths use backslashes; a directory path ends with one. These helpers
// know nothing of any storage: the pack file system walks its FDT with
// them and the local file system turns them into native paths.
#ifndef KORVO_COMPONENTS_VFS_VFS_PATHS_H
#define KORVO_COMPONENTS_VFS_VFS_PATHS_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "korvo/base/ascii.h"

namespace korvo::vfs {

// Longest path text, in characters.
constexpr size_t kVfsMaxPath = 259;

// A path as the operations on a root take it: trailing blanks dropped,
// slashes turned to backslashes, nothing else changed. Leading blanks are
// kept (they may belong to a name). Nothing is cut: a name that may not be
// created is refused where it would be, not shortened into another. ""
// for null.
std::string NormalisePath(const char* text);

// A path as a line of text gives it, for finding what exists by name and
// for host paths: cut at its first tab, line feed or carriage return, at
// most kVfsMaxPath characters, then as NormalisePath. Never used for a
// name about to be created.
std::string NormaliseLinePath(const char* text);

// Whether the path (normalised) stays inside the directory it is joined
// to: no component is "..", and it names no drive ("c:", "c:x"). Leading
// backslashes are dropped before a join, so they do not make it absolute.
bool StaysInside(const std::string& path);

// The text as names are keyed: as it is when keep_case, else folded.
inline std::string CaseKey(bool keep_case, std::string text) {
  return keep_case ? text : AsciiLower(std::move(text));
}

// The text after the path's last dot, lower-cased (A-Z); "" when there is
// no dot or a separator follows it (the dot belongs to a directory).
std::string PathExtension(const std::string& path);

// Whether the path names a directory: it ends in a backslash.
inline bool EndsInBackslash(const std::string& path) { return !path.empty() && path.back() == '\\'; }

// The path as a directory: a backslash added unless it is "" or ends in one.
std::string AsDirectory(std::string path);

// The path without its leading backslashes.
std::string WithoutLeadingBackslashes(std::string path);

// The start directory of a search: normalised, leading backslashes
// dropped, "" for the top or else ending in a backslash.
std::string SearchStart(const char* start);

// Where a copy lands, given the target path's GetAttributes answer in its
// root: into a directory (or a path ending in a backslash) under the
// source's last component, else at the target path. Blanks around the
// result are dropped.
std::string ResolveTargetPath(int32_t attributes, const std::string& source, const std::string& target);

}  // namespace korvo::vfs

#endif

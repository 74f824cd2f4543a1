// pack_file_system_paths.h -- the pack file system's path texts: normalising, name comparison, and the walk through an FDT.
#ifndef KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_PATHS_H
#define KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_PATHS_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <cstdint>
#include <string>

#include "korvo/pack/fdt.h"
#include "korvo/vfs/file_system.h"

namespace korvo::vfs {

// Longest path text, in characters.
constexpr size_t kVfsMaxPath = 259;

// A path as every operation takes it: cut at its first tab, line feed or
// carriage return, trailing blanks dropped, at most 259 characters,
// slashes turned to backslashes. Leading blanks are kept (they may belong
// to a name).
std::string NormalisePackPath(const char* text);

// A-Z to a-z; every other byte as it is.
std::string LowerAscii(std::string text);

// The text after the path's last dot, lower-cased (A-Z); "" when there is
// no dot or a separator follows it (the dot belongs to a directory).
std::string PathExtension(const std::string& path);

// Names compared without regard to A-Z case.
bool SameName(const std::string& a, const std::string& b);
bool SameNameN(const char* a, size_t a_length, const std::string& b);

// The record the path names: components followed by a backslash must be
// directories, a last component without one a file; a path ending in a
// backslash names its last directory. With create, missing entries are
// appended to the table on the way. Null when the path names nothing (or
// the entry cannot be created).
PackFdtRecord* WalkPackPath(PackFdt& fdt, const std::string& path, bool create);

// Where a copy lands, given the target path's GetAttributes answer in its
// root: into a directory (or a path ending in a
// backslash) under the source's last component, else at the target path.
// Blanks around the result are dropped.
std::string ResolveTargetPath(int32_t attributes, const std::string& source, const std::string& target);

// The record's path from the top of the pack, names joined by backslashes.
std::string PackRecordPath(const PackFdtRecord& record);

}  // namespace korvo::vfs

#endif

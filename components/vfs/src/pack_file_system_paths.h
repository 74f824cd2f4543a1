// pack_file_system_paths.h -- the pack file system's walk from a path to its FDT record.
#ifndef KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_PATHS_H
#define KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_PATHS_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <string>
#include <string_view>

#include "korvo/pack/fdt.h"
#include "korvo/pack/pack_path.h"

namespace korvo::vfs {

// Whether two names inside a pack are the same, as the client's code page
// (GBK) reads them: A-Z fold in single-byte characters; a double-byte
// character (lead byte 0x81-0xFE and the byte after it) must match exactly,
// its trail byte is never folded. A lead byte at the end stands alone.
bool EqualPackNames(std::string_view a, std::string_view b);

// Whether two pack paths name one entry: the same names in the same order,
// compared as EqualPackNames; leading separators and separators in a row
// count as one, as the walk reads them.
bool EqualPackPaths(std::string_view a, std::string_view b);

// The record the path names: components followed by a backslash must be
// directories, a last component without one a file; a path ending in a
// backslash names its last directory. Names compare as EqualPackNames.
// With create, missing entries are appended to the table on the way, once
// the names still to be made pass CheckPackEntryPath: a refused name adds
// nothing, is reported, leaves KP_ERROR_BAD_NAME as the thread's last error
// and its problem in *refused (when given; kNone otherwise). Null when the
// path names nothing (or the entry cannot be created).
PackFdtRecord* WalkPackPath(PackFdt& fdt, const std::string& path, bool create, PackNameProblem* refused = nullptr);

}  // namespace korvo::vfs

#endif

// pack_path.h -- pack paths: entry names joined by backslashes, from the top of the pack.
#ifndef KORVO_PACK_PACK_PATH_H
#define KORVO_PACK_PACK_PATH_H

#include <string>
#include <vector>

namespace korvo::vfs {

// What joins the names of a pack path, whatever the host's own separator.
constexpr char kPackPathSeparator = '\\';

// The names along path, split at every separator: n separators give n + 1
// names, so an empty path, a separator at either end or two in a row give
// empty names ("") where they stand.
std::vector<std::string> SplitPackPath(const std::string& path);

// A relative native path in generic form (names joined by '/') as a pack
// path: each '/' becomes the pack's separator.
std::string PackPathFromGeneric(std::string generic);

}  // namespace korvo::vfs

#endif

// pack_path.cpp -- pack paths split into names and made from generic native paths.
#include "korvo/pack/pack_path.h"

#include <algorithm>

namespace korvo::vfs {

std::vector<std::string> SplitPackPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(kPackPathSeparator, start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

std::string PackPathFromGeneric(std::string generic) {
  std::replace(generic.begin(), generic.end(), '/', kPackPathSeparator);
  return generic;
}

}  // namespace korvo::vfs

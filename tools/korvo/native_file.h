// native_file.h -- reading a whole native file, with the cause when it cannot be.
#ifndef KORVO_TOOLS_NATIVE_FILE_H
#define KORVO_TOOLS_NATIVE_FILE_H

#include <filesystem>
#include <string>

namespace korvo_tool {

// Reads the regular file at path into *out. Empty on success, else the
// cause ("not found", "is a directory", "out of memory", ...).
std::string ReadNativeFile(const std::string& path, std::string* out);

// Writes content as the file at path, making the directories above it.
// Empty on success, else the cause.
std::string WriteNativeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace korvo_tool

#endif

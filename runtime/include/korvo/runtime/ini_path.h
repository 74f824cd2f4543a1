// ini_path.h -- how a registry path leads to "Korvo.ini" and the ini to the
// factory library's file. Pure path logic over profile reads; shared by the
// component library, the stand-in factory and hosts.
#ifndef KORVO_RUNTIME_INI_PATH_H
#define KORVO_RUNTIME_INI_PATH_H

#include <string>

namespace korvo {

// Longest [Redirect] Path chain followed; a longer (or circular) chain ends
// at the file reached after this many steps.
constexpr int kMaxRedirectSteps = 16;

// True when the path has no drive (':') and does not start with a separator.
bool IsRelativePath(const char* path);

// The directory part of a file name: everything before its last separator
// ('\' or '/'); the whole text when it has none.
std::string DirectoryOf(const std::string& file);

// "base up to and including its last separator" + value; a base without a
// separator is followed by a separator and then the value.
std::string JoinToDirectoryOf(const std::string& base_file, const std::string& value);

// The executable's directory, computed once.
const std::string& ExecutableDirectory();

// Registry path -> ini file. exe_dir is the executable's directory.
// Empty: exe_dir\Korvo.ini; relative: exe_dir\path; absolute: as it is. Then
// [Redirect] Path is followed: a relative value is joined to the current
// file's directory and ends the chain; an absolute one is examined again.
std::string ResolveIniPath(const char* registry_path, const std::string& exe_dir);

// Ini file -> factory library file, from [361] DLL,
// [361] NotUseDefaultDllPath and [DefaultValue] DllPath.
std::string ResolveFactoryDllPath(const std::string& ini_path);

}  // namespace korvo

#endif

// ascii.h -- ASCII case folding for names (section, key, module, type and file
// names): only A-Z and a-z fold, whatever the locale.
#ifndef KORVO_BASE_ASCII_H
#define KORVO_BASE_ASCII_H

#include <string>
#include <string_view>

namespace korvo {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

// C strings, std::string and counted names alike.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace korvo

#endif

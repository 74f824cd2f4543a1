// ascii.h -- ASCII case folding for names (section, key, module, type and file
// names): only A-Z and a-z fold, whatever the locale.
#ifndef KORVO_BASE_ASCII_H
#define KORVO_BASE_ASCII_H

#include <string>

namespace korvo {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

inline bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  return *a == *b;
}

}  // namespace korvo

#endif

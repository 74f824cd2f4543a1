// Conversions between UTF-8, GBK and wide text, through the platform layer.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <string>

namespace kdr_internal {

// false when the text cannot be converted; out is then unspecified.
bool utf8_to_gbk(const std::string& in, std::string* out);
bool gbk_to_wide(const std::string& in, std::wstring* out);
bool wide_to_gbk(const std::wstring& in, std::string* out);

}  // namespace kdr_internal

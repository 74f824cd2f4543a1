/* profile.h -- private profile (ini file) reads, with the platform's rules.
 *
 * Section and key names match without regard to case; the first matching
 * section and the first matching key in it win. Lines starting with ';' are
 * comments. Values lose leading and trailing blanks, and one pair of
 * matching surrounding quotes. A missing file, section or key gives the
 * default (NULL reads as ""), which loses its trailing blanks.
 */
#ifndef KORVO_PLATFORM_PROFILE_H
#define KORVO_PLATFORM_PROFILE_H

#include "korvo/platform/defs.h"

KP_BEGIN_DECLS

/* Copies the value into out (at most size - 1 characters, always
 * terminated when size > 0) and returns the number of characters copied. */
KP_API uint32_t kp_profile_get_string(const char* section, const char* key,
                                      const char* default_value, char* out,
                                      uint32_t size, const char* file);

/* Reads a decimal integer value (leading digits, optional sign); the default
 * when absent or not a number. */
KP_API int32_t kp_profile_get_int(const char* section, const char* key,
                                  int32_t default_value, const char* file);

KP_END_DECLS

#endif

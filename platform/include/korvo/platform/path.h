/* path.h -- path rules shared by every module.
 *
 * Paths arrive in Windows form or host form. A path is absolute when it
 * starts with a separator or carries a drive (contains ':'). Both '\' and '/'
 * separate; KP_PATH_SEP is the separator this host writes.
 */
#ifndef KORVO_PLATFORM_PATH_H
#define KORVO_PLATFORM_PATH_H

#include "korvo/platform/defs.h"

#if defined(_WIN32)
#  define KP_PATH_SEP '\\'
#  define KP_PATH_SEP_STR "\\"
#else
#  define KP_PATH_SEP '/'
#  define KP_PATH_SEP_STR "/"
#endif

KP_BEGIN_DECLS

KP_API int kp_path_is_separator(char c);
KP_API int kp_path_is_absolute(const char* path);
/* Copies path into out with every separator in the host's form. Returns the
 * length, or 0 when it does not fit (out is then empty). */
KP_API size_t kp_path_to_native(const char* path, char* out, size_t size);

KP_END_DECLS

#endif

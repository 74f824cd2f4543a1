/* defs.h -- linkage and export macros shared by every platform header. */
#ifndef KORVO_PLATFORM_DEFS_H
#define KORVO_PLATFORM_DEFS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KP_EXTERN_C extern "C"
#define KP_BEGIN_DECLS extern "C" {
#define KP_END_DECLS }
#else
#define KP_EXTERN_C
#define KP_BEGIN_DECLS
#define KP_END_DECLS
/* Pointers in messages are written the Windows way: upper-case hex digits
 * padded to the pointer's width, without a prefix ("%p" differs per C
 * library). Use as "0x" KP_PRIPTR with KP_PTRARG(p). */
#if UINTPTR_MAX > 0xFFFFFFFFu
#  define KP_PRIPTR "%016zX"
#else
#  define KP_PRIPTR "%08zX"
#endif
#define KP_PTRARG(p) ((size_t)(const void*)(p))

#endif

/* KP_API marks the functions of the platform library itself. */
#if defined(_WIN32)
#  ifdef KORVO_PLATFORM_BUILD
#    define KP_API __declspec(dllexport)
#  else
#    define KP_API __declspec(dllimport)
#  endif
#else
#  define KP_API __attribute__((visibility("default")))
/* Pointers in messages are written the Windows way: upper-case hex digits
 * padded to the pointer's width, without a prefix ("%p" differs per C
 * library). Use as "0x" KP_PRIPTR with KP_PTRARG(p). */
#if UINTPTR_MAX > 0xFFFFFFFFu
#  define KP_PRIPTR "%016zX"
#else
#  define KP_PRIPTR "%08zX"
#endif
#define KP_PTRARG(p) ((size_t)(const void*)(p))

#endif

/* KP_EXPORT marks a module's own exported entry points (for example a
 * component library's CreateComponent). */
#if defined(_WIN32)
#  define KP_EXPORT __declspec(dllexport)
#else
#  define KP_EXPORT __attribute__((visibility("default")))
/* Pointers in messages are written the Windows way: upper-case hex digits
 * padded to the pointer's width, without a prefix ("%p" differs per C
 * library). Use as "0x" KP_PRIPTR with KP_PTRARG(p). */
#if UINTPTR_MAX > 0xFFFFFFFFu
#  define KP_PRIPTR "%016zX"
#else
#  define KP_PRIPTR "%08zX"
#endif
#define KP_PTRARG(p) ((size_t)(const void*)(p))

#endif

/* The calling convention of exported entry points and interface slots. */
#if defined(_WIN32) && !defined(_WIN64)
#  define KP_STDCALL __stdcall
#else
#  define KP_STDCALL
/* Pointers in messages are written the Windows way: upper-case hex digits
 * padded to the pointer's width, without a prefix ("%p" differs per C
 * library). Use as "0x" KP_PRIPTR with KP_PTRARG(p). */
#if UINTPTR_MAX > 0xFFFFFFFFu
#  define KP_PRIPTR "%016zX"
#else
#  define KP_PRIPTR "%08zX"
#endif
#define KP_PTRARG(p) ((size_t)(const void*)(p))

#endif

/* Pointers in messages are written the Windows way: upper-case hex digits
 * padded to the pointer's width, without a prefix ("%p" differs per C
 * library). Use as "0x" KP_PRIPTR with KP_PTRARG(p). */
#if UINTPTR_MAX > 0xFFFFFFFFu
#  define KP_PRIPTR "%016zX"
#else
#  define KP_PRIPTR "%08zX"
#endif
#define KP_PTRARG(p) ((size_t)(const void*)(p))

#endif

// file.cpp -- files and whole-file operations over Windows file handles.
#include <windows.h>

#include <string>

#include "../common/fault_gate.h"
#include "korvo/platform/file.h"
#include "native_path.h"

namespace {

using kp_common::FaultChange;
using kp_common::GateEarlyResult;

HANDLE Handle(kp_file_t file) { return reinterpret_cast<HANDLE>(file); }

// Sets the thread's last error and returns 0, the failure value of the int calls.
int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Windows refuses a directory opened or deleted as a file with "access
// denied"; the platform tells that case apart.
void BlameDirectory(const std::string& native) {
  // Only "access denied" is reconsidered. If the path turns out to be a directory, ERROR_DIRECTORY
  // replaces it. Otherwise the saved error is set again, since the attribute lookup may have
  // changed it.
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED) return;
  const DWORD attributes = GetFileAttributesA(native.c_str());
  SetLastError(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_DIRECTORY
                                                                                                 : error);
}

kp_file_t Open(const char* path, DWORD access, DWORD share, DWORD disposition) {
  const std::string native = kp_win32::NativePath(path);
  // On failure the host's invalid handle value comes back with the last error set.
  HANDLE h = CreateFileA(native.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) BlameDirectory(native);
  return reinterpret_cast<kp_file_t>(h);
}

// An offset for the positioned calls; offsets past what the host can name
// are refused, as on every host.
bool PositionAt(uint64_t offset, uint32_t size, OVERLAPPED* at) {
  // The subtraction sits on the right so the check cannot overflow. For example, offset
  // INT64_MAX-10 with size 20 is refused.
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) return false;
  ZeroMemory(at, sizeof *at);
  // The 64-bit offset is split into its low and high 32 bits.
  at->Offset = static_cast<DWORD>(offset);
  at->OffsetHigh = static_cast<DWORD>(offset >> 32);
  return true;
}

}  // namespace

extern "C" {

uint32_t kp_file_attributes(const char* path) {
  if (!path || !*path) return KP_FILE_ATTR_INVALID;
  return kp_win32::PlatformAttributes(GetFileAttributesA(kp_win32::NativePath(path).c_str()));
}

int kp_file_exists(const char* path) { return kp_file_attributes(path) != KP_FILE_ATTR_INVALID; }

kp_file_t kp_file_open_append(const char* path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return KP_INVALID_FILE;
  }
  // OPEN_ALWAYS creates a missing file. The position starts at 0, so appending needs
  // kp_file_seek_end afterwards.
  return Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
}

int kp_file_seek_end(kp_file_t file) {
  LARGE_INTEGER zero{};
  // Unlike the other calls, this one returns 0 on success and the host's error code on failure.
  if (!SetFilePointerEx(Handle(file), zero, nullptr, FILE_END)) return static_cast<int>(GetLastError());
  return 0;
}

int kp_file_write(kp_file_t file, const void* data, uint32_t size) {
  // When the fault gate gives a non-negative result, that result is returned and nothing is
  // written. The same gate guards each mutating call below.
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    // WriteFile may write less than asked, so the loop resumes after the bytes done. A failure
    // returns 0 after a partial write may already have landed.
    if (!WriteFile(Handle(file), p, size, &n, nullptr)) return 0;
    p += n;
    size -= n;
  }
  return 1;
}

void kp_file_close(kp_file_t file) {
  if (file != KP_INVALID_FILE) CloseHandle(Handle(file));
}

kp_file_t kp_file_open(const char* path, uint32_t access, uint32_t share, uint32_t disposition) {
  // At least one of read or write must be asked for, and only the three dispositions are accepted.
  if (!path || !*path || !(access & (KP_FILE_READ | KP_FILE_WRITE)) ||
      (disposition != KP_CREATE_ALWAYS && disposition != KP_OPEN_EXISTING && disposition != KP_OPEN_ALWAYS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return KP_INVALID_FILE;
  }
  // The platform's values are the host's own dispositions; a refused share
  // leaves an existing file as it is, CREATE_ALWAYS included.
  const DWORD host_access = ((access & KP_FILE_READ) ? GENERIC_READ : 0) | ((access & KP_FILE_WRITE) ? GENERIC_WRITE : 0);
  const DWORD host_share = ((share & KP_SHARE_READ) ? FILE_SHARE_READ : 0) | ((share & KP_SHARE_WRITE) ? FILE_SHARE_WRITE : 0);
  return Open(path, host_access, host_share, disposition);
}

int kp_file_read(kp_file_t file, void* data, uint32_t size, uint32_t* read_count) {
  uint32_t done = 0;
  char* p = static_cast<char*>(data);
  int ok = 1;
  while (done < size) {
    DWORD n = 0;
    if (!ReadFile(Handle(file), p + done, size - done, &n, nullptr)) {
      ok = 0;
      break;
    }
    // A zero-byte read is end of file, not an error. Asking for 100 bytes of a 60-byte file
    // returns 1 with a count of 60.
    if (n == 0) break;
    done += n;
  }
  // The count is reported even when a read fails partway through.
  if (read_count) *read_count = done;
  return ok;
}

int kp_file_seek(kp_file_t file, int64_t offset, int origin, uint64_t* position) {
  // Any origin other than current or end seeks from the beginning.
  const DWORD method = origin == KP_SEEK_CURRENT ? FILE_CURRENT : origin == KP_SEEK_END ? FILE_END : FILE_BEGIN;
  LARGE_INTEGER distance, at;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(Handle(file), distance, &at, method)) return 0;
  if (position) *position = static_cast<uint64_t>(at.QuadPart);
  return 1;
}

// Positioned calls go through the OVERLAPPED offset of a synchronous handle:
// the handle's position ends after the bytes moved.
int kp_file_read_at(kp_file_t file, uint64_t offset, void* data, uint32_t size, uint32_t* read_count) {
  uint32_t done = 0;
  char* p = static_cast<char*>(data);
  int ok = 1;
  OVERLAPPED at;
  // The range is checked once against the full size. Each pass below only re-aims the offset, with
  // size 0, since the sum already passed.
  if (!PositionAt(offset, size, &at)) ok = Fail(ERROR_INVALID_PARAMETER);
  while (ok && done < size) {
    PositionAt(offset + done, 0, &at);
    DWORD n = 0;
    if (!ReadFile(Handle(file), p + done, size - done, &n, &at)) {
      // ERROR_HANDLE_EOF ends the read successfully, so reading past the end gives 1 with a count
      // of 0.
      if (GetLastError() != ERROR_HANDLE_EOF) ok = 0;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  if (read_count) *read_count = done;
  return ok;
}

int kp_file_write_at(kp_file_t file, uint64_t offset, const void* data, uint32_t size) {
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  OVERLAPPED at;
  if (!PositionAt(offset, size, &at)) return Fail(ERROR_INVALID_PARAMETER);
  const char* p = static_cast<const char*>(data);
  uint32_t done = 0;
  while (done < size) {
    // The offset is rebuilt on every pass because a short write leaves the rest to go from offset
    // plus done.
    PositionAt(offset + done, 0, &at);
    DWORD n = 0;
    if (!WriteFile(Handle(file), p + done, size - done, &n, &at)) return 0;
    done += n;
  }
  return 1;
}

int kp_file_get_size(kp_file_t file, uint64_t* size) {
  LARGE_INTEGER n;
  if (!GetFileSizeEx(Handle(file), &n)) return 0;
  if (size) *size = static_cast<uint64_t>(n.QuadPart);
  return 1;
}

int kp_file_set_end(kp_file_t file) {
  // Truncation, delete, move and replace are gated as kRelease; write, flush, copy and directory
  // flush are gated as kWrite.
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  return SetEndOfFile(Handle(file)) ? 1 : 0;
}

int kp_file_flush(kp_file_t file) {
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  return FlushFileBuffers(Handle(file)) ? 1 : 0;
}

int kp_file_delete(const char* path) {
  // Here the gate is consulted before the arguments are checked.
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  const std::string native = kp_win32::NativePath(path);
  if (DeleteFileA(native.c_str())) return 1;
  BlameDirectory(native);
  return 0;
}

// One change for the seam, as the copy is one call here: a crash leaves the
// target as it was, a failure copies nothing.
int kp_file_copy(const char* from, const char* to, int fail_if_exists) {
  if (!from || !to || !*from || !*to) return Fail(ERROR_INVALID_PARAMETER);
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  if (CopyFileA(kp_win32::NativePath(from).c_str(), kp_win32::NativePath(to).c_str(), fail_if_exists ? TRUE : FALSE))
    return 1;
  // One code for "the target is there", whichever call found it.
  if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
  return 0;
}

int kp_file_move(const char* from, const char* to) {
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  // Only null names are refused here; empty ones go on to the host.
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  if (MoveFileA(kp_win32::NativePath(from).c_str(), kp_win32::NativePath(to).c_str())) return 1;
  if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
  return 0;
}

int kp_file_replace(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return Fail(ERROR_INVALID_PARAMETER);
  if (const int early = GateEarlyResult(FaultChange::kRelease); early >= 0) return early;
  // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_WRITE_THROUGH makes the call
  // return only after the move has been flushed.
  return MoveFileExA(kp_win32::NativePath(from).c_str(), kp_win32::NativePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 1
             : 0;
}

// A directory's entries reach the medium with the change that made them
// (the move above writes through); the seam still counts the flush, as
// every host's does.
int kp_dir_flush(const char* path) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  if (const int early = GateEarlyResult(FaultChange::kWrite); early >= 0) return early;
  // No host call is made: success follows the gate and the argument check.
  return 1;
}

int kp_file_set_attributes(const char* path, uint32_t attributes) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  const std::string native = kp_win32::NativePath(path);
  DWORD host = GetFileAttributesA(native.c_str());
  if (host == INVALID_FILE_ATTRIBUTES) return 0;
  // Only the read-only bit changes; every other attribute is written back as read, so a hidden
  // file stays hidden.
  host = (attributes & KP_FILE_ATTR_READONLY) ? (host | FILE_ATTRIBUTE_READONLY) : (host & ~FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesA(native.c_str(), host) ? 1 : 0;
}

int kp_dir_create(const char* path) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  return CreateDirectoryA(kp_win32::NativePath(path).c_str(), nullptr) ? 1 : 0;
}

int kp_dir_remove(const char* path) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  return RemoveDirectoryA(kp_win32::NativePath(path).c_str()) ? 1 : 0;
}

size_t kp_full_path(const char* path, char* out, size_t size) {
  if (!path || !*path || !out || size == 0) return 0;
  // The buffer size is clamped to what a DWORD can express.
  const DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  const DWORD n = GetFullPathNameA(kp_win32::NativePath(path).c_str(), room, out, nullptr);
  if (n == 0 || n >= room) {  // too small: n is the room needed, terminator included
    out[0] = '\0';
    return 0;
  }
  // The length comes back without the terminator.
  return n;
}

}

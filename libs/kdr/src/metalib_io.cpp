// Loading, verifying, saving, hashing and freeing metalib images.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fail_if.h"
#include "image.h"
#include "korvo/base/md5.h"
#include "validate.h"

using namespace kdr_internal;

// An aligned buffer is validated in place. Otherwise the bytes are copied into a uint32_t vector,
// which is 4-byte aligned, with the length rounded up to whole words: len 10 needs 3.
int kdr_verify_metalib_image(const void* data, size_t len) {
  KDR_FAIL_IF(!data, KDR_ERR_BAD_ARG);
  if (reinterpret_cast<uintptr_t>(data) % alignof(kdr_metalib) == 0) {
    return validate_image(static_cast<const uint8_t*>(data), len);
  }
  std::vector<uint32_t> copy((len + 3) / 4);
  if (len) std::memcpy(copy.data(), data, len);
  return validate_image(reinterpret_cast<const uint8_t*>(copy.data()), len);
}

// On success the caller owns a heap copy and releases it with kdr_free_metalib. On failure the
// copy is freed and *out is left unchanged.
int kdr_load_metalib_mem(kdr_metalib** out, const void* data, size_t len) {
  KDR_FAIL_IF(!out || !data, KDR_ERR_BAD_ARG);
  KDR_FAIL_IF(len < 1 || len > 0x7FFFFFFF, KDR_ERR_BAD_METALIB_FILE);
  void* block = std::calloc(1, len);  // malloc alignment suits every record
  KDR_FAIL_IF(!block, KDR_ERR_NO_MEMORY);
  std::memcpy(block, data, len);
  const int rc = validate_image(static_cast<const uint8_t*>(block), len);
  if (rc != KDR_OK) {
    std::free(block);
    return rc;
  }
  *out = static_cast<kdr_metalib*>(block);
  return KDR_OK;
}

// The length comes from seeking to the end. Only the bytes actually read are passed to validation,
// which compares them with the header's size, so a short read fails there.
int kdr_load_metalib_fp(kdr_metalib** out, FILE* fp) {
  KDR_FAIL_IF(!out || !fp, KDR_ERR_BAD_ARG);
  KDR_FAIL_IF(std::fseek(fp, 0, SEEK_END) != 0, KDR_ERR_BAD_METALIB_FILE);
  const long len = std::ftell(fp);
  KDR_FAIL_IF(len < 1 || len > 0x7FFFFFFF, KDR_ERR_BAD_METALIB_FILE);
  std::rewind(fp);
  void* block = std::calloc(1, static_cast<size_t>(len));
  KDR_FAIL_IF(!block, KDR_ERR_NO_MEMORY);
  const size_t got = std::fread(block, 1, static_cast<size_t>(len), fp);
  const int rc = validate_image(static_cast<const uint8_t*>(block), got);
  if (rc != KDR_OK) {
    std::free(block);
    return rc;
  }
  *out = static_cast<kdr_metalib*>(block);
  return KDR_OK;
}

int kdr_load_metalib(kdr_metalib** out, const char* path) {
  KDR_FAIL_IF(!out || !path, KDR_ERR_BAD_ARG);
  FILE* fp = std::fopen(path, "rb");
  KDR_FAIL_IF(!fp, KDR_ERR_FILE_OPEN_READ);
  // The file is closed whether loading succeeded or failed.
  const int rc = kdr_load_metalib_fp(out, fp);
  std::fclose(fp);
  return rc;
}

// A null expected_hash skips the check. On a mismatch the loaded image is freed and *out is not
// written.
int kdr_load_verify_metalib(kdr_metalib** out, const char* path, const char* expected_hash) {
  KDR_FAIL_IF(!out || !path, KDR_ERR_BAD_ARG);
  kdr_metalib* lib = nullptr;
  const int rc = kdr_load_metalib(&lib, path);
  if (rc != KDR_OK) return rc;
  if (expected_hash) {
    char hash[33] = {};
    kdr_metalib_hash(lib, hash);
    // Only the first half of the digest text is compared; callers store 16 characters.
    if (std::strncmp(hash, expected_hash, 16) != 0) {
      kdr_free_metalib(&lib);
      return KDR_ERR_HASH_MISMATCH;
    }
  }
  *out = lib;
  return KDR_OK;
}

// Writes lib->size bytes starting from the header; the result is the same byte layout that the
// load functions read back.
int kdr_save_metalib(const kdr_metalib* lib, const char* path) {
  KDR_FAIL_IF(!lib || !path || lib->size < KDR_HEADER_SIZE, KDR_ERR_BAD_ARG);
  FILE* fp = std::fopen(path, "wb");
  KDR_FAIL_IF(!fp, KDR_ERR_FILE_OPEN_WRITE);
  const size_t n = std::fwrite(lib, 1, static_cast<size_t>(lib->size), fp);
  // The file is closed before the write count is checked, so it is closed on both paths.
  const bool closed = std::fclose(fp) == 0;
  KDR_FAIL_IF(n != static_cast<size_t>(lib->size) || !closed, KDR_ERR_FILE_WRITE);
  return KDR_OK;
}

// Clears the caller's handle, so calling again with the same handle does nothing.
void kdr_free_metalib(kdr_metalib** handle) {
  if (!handle || !*handle) return;
  std::free(*handle);
  *handle = nullptr;
}

// The MD5 covers the whole image, including the header and unused slot space. Two images with the
// same content but different capacities therefore hash differently.
int kdr_metalib_hash(const kdr_metalib* lib, char out[33]) {
  KDR_FAIL_IF(!lib || !out || lib->size < KDR_HEADER_SIZE, KDR_ERR_BAD_ARG);
  uint8_t digest[KORVO_MD5_DIGEST_LEN];
  korvo_md5_buffer(digest, lib, static_cast<size_t>(lib->size));
  korvo_md5_to_text(digest, out);
  return KDR_OK;
}

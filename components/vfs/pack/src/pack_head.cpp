// pack_head.cpp -- pack head creation, reading, writing and the caller-defined head info.
#include "pack_head.h"

#include <stdio.h>
#include <string.h>

#include "korvo/pack/head_info.h"
#include "pack_errors.h"
#include "pack_records.h"

namespace korvo::vfs {

PackHead PackNewHead() {
  PackHead head;
  head.magic = kPackMagic;
  head.unitSize = kPackDefaultUnitSize;
  return head;
}

bool PackReadHead(PackStorage& storage, PackAccess access, const PackErrorSink& errors, PackHead* head) {
  uint8_t bytes[kPackHeadSize];
  bool ok = storage.ReadExact(0, bytes, sizeof bytes) == PackIo::kOk;
  if (ok) {
    *head = PackDecodeHead(bytes);
    // An FDT inside the head would have new blocks written over the head.
    ok = head->dataEnd == 0 || head->dataEnd >= kPackHeadSize;
  }
  PACK_FAIL_IF(!ok, errors,
               access == PackAccess::kMounted ? PackMessage::MOUNT_HEAD_READ : PackMessage::WRITE_HEAD_READ);
  return true;
}

bool PackWriteHead(PackStorage& storage, const PackHead& head, const PackErrorSink& errors) {
  uint8_t bytes[kPackHeadSize];
  PackEncodeHead(head, bytes);
  PACK_FAIL_IF(storage.WriteAt(0, bytes, sizeof bytes) != PackIo::kOk, errors, PackMessage::WRITE_HEAD);
  return true;
}

bool PackWriteHeadInfo(PackStorage& storage, uint32_t infoA, uint32_t infoB, const char* text) {
  PackHead head = PackNewHead();
  uint8_t bytes[kPackHeadSize];
  if (storage.ReadExact(0, bytes, sizeof bytes) == PackIo::kOk) {
    const PackHead old = PackDecodeHead(bytes);
    if (old.magic == kPackMagic && old.unitSize != 0) head = old;
  }
  head.infoA = infoA;
  head.infoB = infoB;
  memset(head.label, 0, sizeof head.label);
  snprintf(head.label, kPackLabelMaxChars + 1, "%s", text ? text : "");
  PackEncodeHead(head, bytes);
  // A change of its own: made whole at once on a storage that holds writes back.
  return storage.WriteAt(0, bytes, sizeof bytes) == PackIo::kOk && storage.Flush() && storage.Commit();
}

bool PackReadHeadInfo(PackStorage& storage, uint32_t* infoA, uint32_t* infoB, char* text, uint32_t length) {
  uint8_t bytes[kPackHeadSize];
  if (storage.ReadExact(0, bytes, sizeof bytes) != PackIo::kOk) return false;
  const PackHead head = PackDecodeHead(bytes);
  if (infoA) *infoA = head.infoA;
  if (infoB) *infoB = head.infoB;
  if (text && length > 0) {
    // The stored label need not be terminated: it ends at the field's end.
    size_t n = 0;
    while (n < kPackLabelSize && head.label[n] != '\0') ++n;
    if (n > length - 1) n = length - 1;
    memcpy(text, head.label, n);
    text[n] = '\0';
  }
  return true;
}

}  // namespace korvo::vfs

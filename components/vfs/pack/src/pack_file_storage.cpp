// pack_file_storage.cpp -- packs in native files: held-back writes, commits through the journal, new packs put in place.
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "korvo/pack/storage.h"
#include "korvo/platform/error.h"
#include "pack_journal.h"
#include "pack_native_file.h"
#include "pack_page_stage.h"

namespace korvo::vfs {
namespace {

// Offsets the platform's positioned calls cannot reach fail as a seek
// would have.
bool Reachable(uint64_t offset, uint32_t size) { return offset <= uint64_t(INT64_MAX) - size; }

// The folder a path is in, for making its entries durable.
std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// The largest write made in one call when staged pages are written out.
constexpr size_t kRunLimit = size_t(1) << 20;

}  // namespace

struct FilePackStorage::State {
  kp_file_t file = KP_INVALID_FILE;
  std::string path;          // the pack's own path
  std::string new_path;      // a new pack not yet published: the file written
  kp_file_t held = KP_INVALID_FILE;  // a new pack: the file it will replace, held against other writers
  bool writable = false;
  // A commit failed so that neither the change nor its rollback could be
  // written: the journal stays for the next open to roll back, and nothing
  // more is written.
  bool broken = false;
  PackPageStage stage;

  PackBaseReader Reader() {
    return [this](uint64_t offset, void* data, uint32_t size, uint32_t* got) {
      *got = 0;
      return kp_file_read_at(file, offset, data, size, got) ? PackIo::kOk : PackIo::kFailed;
    };
  }
};

FilePackStorage::FilePackStorage() : state_(new State) {}

FilePackStorage::~FilePackStorage() { Close(); }

bool FilePackStorage::IsOpen() const { return state_->file != KP_INVALID_FILE; }

namespace {

// Reads a whole native file; false when it cannot be.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  const kp_file_t file = kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
  if (file == KP_INVALID_FILE) return false;
  uint64_t size = 0;
  bool ok = kp_file_get_size(file, &size) && size <= UINT32_MAX;
  if (ok) {
    bytes->resize(size_t(size));
    uint32_t got = 0;
    ok = size == 0 || (kp_file_read_at(file, 0, bytes->data(), uint32_t(size), &got) && got == size);
  }
  const int error = kp_last_error();
  kp_file_close(file);
  kp_set_last_error(error);
  return ok;
}

// Writes the journal's pages back into the pack and gives it its old
// length, durably.
bool RestoreFromJournal(kp_file_t pack, const PackJournal& journal) {
  for (const PackJournalPage& page : journal.pages)
    if (!kp_file_write_at(pack, page.offset, page.bytes.data(), uint32_t(page.bytes.size()))) return false;
  uint64_t size = 0;
  if (!kp_file_get_size(pack, &size)) return false;
  if (size != journal.original_size && !SetNativeFileSize(pack, journal.original_size)) return false;
  return kp_file_flush(pack) != 0;
}

// Settles a journal left beside the pack open in pack: rolled back when
// whole, dropped when its own writing stopped (the pack was not touched
// then). True when no journal is left.
bool SettleJournal(kp_file_t pack, const std::string& pack_path) {
  const std::string journal_path = PackJournalPath(pack_path);
  if (!kp_file_exists(journal_path.c_str())) return true;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(journal_path, &bytes)) return false;
  PackJournal journal;
  if (DecodePackJournal(bytes, &journal) && !RestoreFromJournal(pack, journal)) return false;
  return kp_file_delete(journal_path.c_str()) != 0;
}

}  // namespace

bool FilePackStorage::Open(const std::string& path, PackFileMode mode) {
  if (IsOpen()) return false;
  State& s = *state_;
  error_ = 0;
  s.path = path;
  s.broken = false;
  auto fail = [&]() {
    error_ = kp_last_error();
    Close();
    kp_set_last_error(error_);
    return false;
  };
  if (mode == PackFileMode::kRead) {
    // A journal beside a pack nobody writes is a change that stopped part
    // way: it is rolled back before anyone reads.
    if (kp_file_exists(PackJournalPath(path).c_str())) {
      s.file = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
      if (s.file == KP_INVALID_FILE || !SettleJournal(s.file, path)) return fail();
      kp_file_close(s.file);
    }
    s.file = kp_file_open(path.c_str(), KP_FILE_READ, KP_SHARE_READ, KP_OPEN_EXISTING);
    if (s.file == KP_INVALID_FILE) return fail();
    s.writable = false;
    return true;
  }
  s.writable = true;
  if (mode == PackFileMode::kReadWrite) {
    s.file = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
    if (s.file == KP_INVALID_FILE || !SettleJournal(s.file, path)) return fail();
  } else {
    // The pack being replaced is held, and settled, so that no one writes
    // it meanwhile and no journal of it outlives it.
    if (kp_file_exists(path.c_str())) {
      s.held = kp_file_open(path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
      if (s.held == KP_INVALID_FILE || !SettleJournal(s.held, path)) return fail();
    }
    s.new_path = path + "-new";
    s.file = kp_file_open(s.new_path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
    if (s.file == KP_INVALID_FILE) {
      s.new_path.clear();  // someone else's: not ours to delete
      return fail();
    }
  }
  uint64_t size = 0;
  if (!kp_file_get_size(s.file, &size)) return fail();
  s.stage.Reset(size);
  return true;
}

void FilePackStorage::Close() {
  State& s = *state_;
  kp_file_close(s.file);
  s.file = KP_INVALID_FILE;
  if (!s.new_path.empty()) kp_file_delete(s.new_path.c_str());
  s.new_path.clear();
  kp_file_close(s.held);
  s.held = KP_INVALID_FILE;
  s.stage.Reset(0);
}

PackIo FilePackStorage::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t* got) {
  *got = 0;
  State& s = *state_;
  if (!IsOpen()) return PackIo::kFailed;
  if (!Reachable(offset, size)) return PackIo::kSeekFailed;
  if (size == 0) return PackIo::kOk;
  const PackIo io = s.writable ? s.stage.Read(s.Reader(), offset, data, size, got)
                               : (kp_file_read_at(s.file, offset, data, size, got) ? PackIo::kOk : PackIo::kFailed);
  if (io != PackIo::kOk) error_ = kp_last_error();
  return io;
}

PackIo FilePackStorage::WriteAt(uint64_t offset, const void* data, uint32_t size) {
  State& s = *state_;
  if (!IsOpen() || !s.writable || s.broken) return PackIo::kFailed;
  if (!Reachable(offset, size)) return PackIo::kSeekFailed;
  if (size == 0) return PackIo::kOk;
  try {
    const PackIo io = s.stage.Write(s.Reader(), offset, data, size);
    if (io != PackIo::kOk) error_ = kp_last_error();
    return io;
  } catch (const std::bad_alloc&) {
    error_ = KP_ERROR_NO_MEMORY;
    return PackIo::kFailed;
  }
}

bool FilePackStorage::Size(uint64_t* size) {
  State& s = *state_;
  if (!IsOpen()) return false;
  if (s.writable) {
    *size = s.stage.size();
    return true;
  }
  if (kp_file_get_size(s.file, size)) return true;
  error_ = kp_last_error();
  return false;
}

bool FilePackStorage::Resize(uint64_t size) {
  State& s = *state_;
  if (!IsOpen() || !s.writable || s.broken || !Reachable(size, 0)) return false;
  s.stage.Resize(size);
  return true;
}

// Writes reach the file at Commit; there is nothing to hand on before.
bool FilePackStorage::Flush() { return IsOpen(); }

void FilePackStorage::Abandon() { state_->stage.Reset(state_->stage.base_size()); }

void FilePackStorage::Mark() { state_->stage.Mark(); }

bool FilePackStorage::RollBack() {
  state_->stage.RollBack();
  return true;
}

uint64_t FilePackStorage::HeldBytes() const { return state_->stage.held_bytes(); }

namespace {

// Writes the staged pages into the file in runs of neighbouring pages and
// gives it the stage's length.
bool WriteStage(kp_file_t file, const PackPageStage& stage) {
  std::vector<uint8_t> run;
  uint64_t run_start = 0;
  auto flush_run = [&]() {
    const bool ok = run.empty() || kp_file_write_at(file, run_start, run.data(), uint32_t(run.size()));
    run.clear();
    return ok;
  };
  for (const auto& [start, page] : stage.pages()) {
    if (start >= stage.size()) break;
    const uint32_t live = uint32_t(std::min<uint64_t>(PackPageStage::kPageSize, stage.size() - start));
    if (!run.empty() && (run_start + run.size() != start || run.size() >= kRunLimit) && !flush_run()) return false;
    if (run.empty()) run_start = start;
    run.insert(run.end(), page.get(), page.get() + live);
  }
  if (!flush_run()) return false;
  uint64_t size = 0;
  return kp_file_get_size(file, &size) && (size == stage.size() || SetNativeFileSize(file, stage.size()));
}

// The bytes of the file the stage will overwrite or cut off, and its
// length now.
bool JournalOf(kp_file_t file, const PackPageStage& stage, PackJournal* journal) {
  journal->original_size = stage.base_size();
  auto save = [&](uint64_t offset, uint64_t end) {
    PackJournalPage page;
    page.offset = offset;
    page.bytes.resize(size_t(end - offset));
    uint32_t got = 0;
    if (!kp_file_read_at(file, offset, page.bytes.data(), uint32_t(page.bytes.size()), &got)) return false;
    page.bytes.resize(got);  // a file already shorter than it should be keeps what it has
    journal->pages.push_back(std::move(page));
    return true;
  };
  for (const auto& entry : stage.pages()) {
    const uint64_t start = entry.first;
    if (start >= stage.base_size()) break;
    if (!save(start, std::min<uint64_t>(start + PackPageStage::kPageSize, stage.base_size()))) return false;
  }
  for (uint64_t at = stage.kept(); at < stage.base_size(); at += kRunLimit)
    if (!save(at, std::min<uint64_t>(at + kRunLimit, stage.base_size()))) return false;
  return true;
}

// Writes the journal and makes it, and its entry in the folder, durable.
bool WriteJournal(const std::string& journal_path, const PackJournal& journal) {
  const std::vector<uint8_t> bytes = EncodePackJournal(journal);
  if (bytes.size() > UINT32_MAX) {
    kp_set_last_error(KP_ERROR_NO_MEMORY);
    return false;
  }
  const kp_file_t file = kp_file_open(journal_path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_CREATE_ALWAYS);
  if (file == KP_INVALID_FILE) return false;
  bool ok = kp_file_write_at(file, 0, bytes.data(), uint32_t(bytes.size())) && kp_file_flush(file);
  int error = kp_last_error();
  kp_file_close(file);
  if (ok) {
    ok = kp_dir_flush(FolderOf(journal_path).c_str()) != 0;
    error = kp_last_error();
  }
  if (ok) return true;
  kp_file_delete(journal_path.c_str());
  kp_set_last_error(error);
  return false;
}

// A journal that could not be deleted after its change was made whole
// must not roll the change back at the next open: emptied, it no longer
// checks out.
bool RetireJournal(const std::string& journal_path) {
  if (kp_file_delete(journal_path.c_str())) return true;
  const kp_file_t file = kp_file_open(journal_path.c_str(), KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
  if (file == KP_INVALID_FILE) return false;
  const bool ok = SetNativeFileSize(file, 0) && kp_file_flush(file);
  kp_file_close(file);
  return ok;
}

}  // namespace

bool FilePackStorage::Commit() {
  State& s = *state_;
  if (!IsOpen() || !s.writable) return true;
  if (s.broken) return false;
  if (!s.stage.changed()) return true;
  try {
    // A new pack is nobody's until it is published: its writes go straight in.
    if (!s.new_path.empty()) {
      if (!WriteStage(s.file, s.stage)) {
        error_ = kp_last_error();
        return false;
      }
      s.stage.Reset(s.stage.size());
      return true;
    }
    const std::string journal_path = PackJournalPath(s.path);
    PackJournal journal;
    if (!JournalOf(s.file, s.stage, &journal) || !WriteJournal(journal_path, journal)) {
      error_ = kp_last_error();
      return false;
    }
    if (!WriteStage(s.file, s.stage) || !kp_file_flush(s.file)) {
      error_ = kp_last_error();
      // Put back what was overwritten while the reason is fresh; if even
      // that fails, the journal does it at the next open.
      if (RestoreFromJournal(s.file, journal) && kp_file_delete(journal_path.c_str())) return false;
      s.broken = true;
      return false;
    }
    if (!RetireJournal(journal_path)) {
      error_ = kp_last_error();
      s.broken = true;
      return false;
    }
    s.stage.Reset(s.stage.size());
    return true;
  } catch (const std::bad_alloc&) {
    error_ = KP_ERROR_NO_MEMORY;
    return false;
  }
}

bool FilePackStorage::Publish() {
  State& s = *state_;
  if (!IsOpen() || s.new_path.empty()) return IsOpen();
  if (!Commit()) return false;
  if (!kp_file_flush(s.file)) {
    error_ = kp_last_error();
    return false;
  }
  // Windows renames neither an open file nor over one: both are closed for
  // the rename, and the new pack is opened again, not shared, at once.
  kp_file_close(s.file);
  s.file = KP_INVALID_FILE;
  kp_file_close(s.held);
  s.held = KP_INVALID_FILE;
  if (!kp_file_replace(s.new_path.c_str(), s.path.c_str())) {
    error_ = kp_last_error();
    // The new pack is still beside the old one; Close deletes it.
    s.file = kp_file_open(s.new_path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
    return false;
  }
  s.new_path.clear();
  // The new pack is in place: a folder that cannot be flushed leaves it
  // there, and whichever of the two a power loss keeps is whole.
  kp_dir_flush(FolderOf(s.path).c_str());
  // The pack is stored either way; one that cannot be opened again (taken
  // by another writer in between) only ends this storage's writing.
  s.file = kp_file_open(s.path.c_str(), KP_FILE_READ | KP_FILE_WRITE, KP_SHARE_NONE, KP_OPEN_EXISTING);
  if (s.file == KP_INVALID_FILE) error_ = kp_last_error();
  return true;
}

}  // namespace korvo::vfs

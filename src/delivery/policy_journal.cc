// The policy journal's file: records appended and made durable one by one, read back with every
// length checked against what is left of the file.
#include "delivery/policy_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/inproc_server.h"
#include "platform/settings.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/platform/registry.h"
#include "util/crc32.h"

namespace delivery {
namespace {

// A journal starts with these 8 bytes, the literal without its terminating null, followed by
// records.
constexpr char kMagic[] = "TAVPJNL1";
constexpr size_t kMagicSize = 8;
// Each record is a header of two little-endian 32-bit values, the payload length and the CRC-32 of
// the payload, followed by the payload.
constexpr size_t kRecordHeaderSize = 8;  // payload length, CRC-32
constexpr size_t kMaxSubKeySize = 64 * 1024;
// Files larger than this are not read, so neither reading nor reopening the journal goes beyond 64
// MiB.
constexpr size_t kMaxJournalSize = 64u << 20;
// The largest payload a valid record can have: every field at its bound.
constexpr size_t kMaxPayloadSize = 1 + 4 + 4 + kMaxSubKeySize + 4 + kRegMaxValueNameLength + 1 + 4 + 4 + kRegMaxValueSize;

void PutU32(std::string* out, std::uint32_t value) {
  // Little-endian: the lowest byte comes first.
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutBytes(std::string* out, const std::string& bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out->append(bytes);
}

// Payload: kind byte, root, sub_key, value_name, existed byte, type, data, with strings
// length-prefixed; sub_key "a", an empty name and 4 data bytes give 1+4+5+4+1+4+8 = 27 payload
// bytes, a 35-byte record.
std::string EncodeRecord(const JournalEntry& entry) {
  std::string payload;
  payload.push_back(static_cast<char>(entry.kind));
  PutU32(&payload, entry.root);
  PutBytes(&payload, entry.sub_key);
  PutBytes(&payload, entry.value_name);
  payload.push_back(entry.existed ? 1 : 0);
  PutU32(&payload, entry.type);
  PutBytes(&payload, entry.data);
  std::string record;
  PutU32(&record, static_cast<std::uint32_t>(payload.size()));
  PutU32(&record, util::Crc32(payload));
  return record + payload;
}

// Reads fields from a byte range, each only when enough bytes are left.
class Reader {
 public:
  Reader(const std::string& bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
  size_t left() const { return end_ - at_; }
  bool U8(BYTE* value) {
    if (left() < 1) return false;
    *value = static_cast<BYTE>(bytes_[at_++]);
    return true;
  }
  bool U32(std::uint32_t* value) {
    if (left() < 4) return false;
    *value = 0;
    for (int n = 0; n < 4; ++n) *value |= static_cast<std::uint32_t>(static_cast<BYTE>(bytes_[at_ + n])) << (8 * n);
    at_ += 4;
    return true;
  }
  bool Bytes(std::string* value, size_t limit) {
    std::uint32_t size = 0;
    // A length above the field's bound or beyond the range's end fails before any byte is copied.
    if (!U32(&size) || size > limit || size > left()) return false;
    value->assign(bytes_, at_, size);
    at_ += size;
    return true;
  }

 private:
  const std::string& bytes_;
  size_t at_;
  size_t end_;
};

bool DecodePayload(const std::string& bytes, size_t at, size_t end, JournalEntry* entry) {
  Reader reader(bytes, at, end);
  BYTE kind = 0, existed = 0;
  std::uint32_t root = 0, type = 0;
  if (!reader.U8(&kind) || (kind != JournalEntry::kValue && kind != JournalEntry::kKey)) return false;
  // The root must map to a registry key and back to the same number, so only roots those two
  // functions keep are accepted.
  if (!reader.U32(&root) || RegKeyToValue(RegKeyFromValue(root)) != root) return false;
  if (!reader.Bytes(&entry->sub_key, kMaxSubKeySize) || !reader.Bytes(&entry->value_name, kRegMaxValueNameLength)) {
    return false;
  }
  if (!reader.U8(&existed) || existed > 1 || !reader.U32(&type)) return false;
  // A payload must be used up exactly; any bytes after the data make it malformed.
  if (!reader.Bytes(&entry->data, kRegMaxValueSize) || reader.left() != 0) return false;
  entry->kind = static_cast<JournalEntry::Kind>(kind);
  entry->root = root;
  entry->existed = existed == 1;
  entry->type = type;
  return true;
}

// Parses a whole journal. *complete is the length of the part made of whole records (an
// incomplete last record lies beyond it).
bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries, size_t* complete, std::string* error) {
  entries->clear();
  // An empty file, one shorter than the magic or one starting otherwise is refused.
  if (bytes.size() < kMagicSize || bytes.compare(0, kMagicSize, kMagic, kMagicSize) != 0) {
    *error = "not a policy journal";
    return false;
  }
  size_t at = kMagicSize;
  while (at < bytes.size()) {
    Reader header(bytes, at, bytes.size());
    std::uint32_t size = 0, crc = 0;
    // A header cut short ends the parse with the records before it kept and complete set before
    // the cut.
    if (!header.U32(&size) || !header.U32(&crc)) break;  // a record cut short by a crash
    // A length above what any valid record can have is damage rather than a torn write, and
    // refuses the whole journal.
    if (size > kMaxPayloadSize) {
      *error = "damaged policy journal: record length out of bounds at offset " + std::to_string(at);
      return false;
    }
    const size_t payload = at + kRecordHeaderSize;
    // Compared against what is left, so payload plus size is never computed past the end of the
    // file.
    if (size > bytes.size() - payload) break;  // cut short
    const bool last = payload + size == bytes.size();
    JournalEntry entry;
    if (util::Crc32(std::string_view(bytes).substr(payload, size)) != crc) {
      // A bad checksum on the record that ends the file is taken as a torn write and dropped; on
      // an earlier record, with whole records after it, it is damage.
      if (last) break;  // the last record, torn as it was written
      *error = "damaged policy journal: bad checksum at offset " + std::to_string(at);
      return false;
    }
    // A record whose checksum matches but whose fields do not decode is damage even when it is the
    // last.
    if (!DecodePayload(bytes, payload, payload + size, &entry)) {
      *error = "damaged policy journal: malformed record at offset " + std::to_string(at);
      return false;
    }
    entries->push_back(std::move(entry));
    at = payload + size;
  }
  *complete = at;
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<size_t>(put);
  }
  return true;
}

// Makes a new name in `folder` durable.
bool SyncFolder(const std::string& folder) {
  int fd = platform::FileSystem::Default()->OpenFile(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b/c" gives "a/b", "/x" gives "/", and a bare name gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ErrnoText(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

}  // namespace

std::string PolicyJournalPath(const CConfigurationObj& config) {
  const std::string folder = platform::Settings::ServiceFolder("policy-journal");
  // No service folder gives an empty path.
  if (folder.empty()) return "";
  // The path joins the configuration's class id, its Id and the process's user id, so each user
  // has a journal of their own per configuration.
  return folder + "/config-" + platform::ClassIdText(config.GetZelOid()) + "-" + std::to_string(config.GetId()) +
         "-user-" + std::to_string(::getuid()) + ".journal";
}

bool ReadPolicyJournal(const std::string& path, std::vector<JournalEntry>* entries, std::string* error) {
  std::string bytes;
  // A missing journal is an error, so a revert with nothing journaled fails rather than doing
  // nothing.
  if (!platform::FileSystem::Default()->Exists(path)) {
    *error = "no policy journal at " + path;
    return false;
  }
  if (!platform::FileSystem::Default()->ReadFile(path, &bytes, kMaxJournalSize)) {
    *error = ErrnoText("cannot read", path, errno ? errno : EIO);
    return false;
  }
  size_t complete = 0;
  // A torn last record is dropped here; the file is left as it is.
  if (!ParseJournal(bytes, entries, &complete, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

PolicyJournalWriter::~PolicyJournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool PolicyJournalWriter::Open(const std::string& path, std::string* error) {
  platform::FileSystem* files = platform::FileSystem::Default();
  path_ = path;
  if (!files->Exists(path)) {
    // O_EXCL and O_NOFOLLOW make the create fail when the name appears meanwhile or is a symbolic
    // link; OpenFile returns a negated errno, hence -fd_.
    fd_ = files->OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      *error = ErrnoText("cannot create", path, -fd_);
      return false;
    }
    // The magic and the folder entry are made durable before the first record is appended; on
    // failure fd_ stays open until the destructor closes it.
    if (!WriteAll(fd_, std::string(kMagic, kMagicSize)) || ::fsync(fd_) != 0 || !SyncFolder(Folder(path))) {
      *error = ErrnoText("cannot write", path, errno);
      return false;
    }
    return true;
  }
  std::string bytes;
  std::vector<JournalEntry> entries;
  size_t complete = 0;
  if (!files->ReadFile(path, &bytes, kMaxJournalSize)) {
    *error = ErrnoText("cannot read", path, errno ? errno : EIO);
    return false;
  }
  // An existing journal is parsed first, so a damaged one is never appended to.
  if (!ParseJournal(bytes, &entries, &complete, error)) {
    *error = path + ": " + *error;
    return false;
  }
  fd_ = files->OpenFile(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd_ < 0) {
    *error = ErrnoText("cannot open", path, -fd_);
    return false;
  }
  // Truncating to the last whole record drops a torn tail, so new records follow valid ones; the
  // seek then puts writes at the end.
  if (::ftruncate(fd_, static_cast<off_t>(complete)) != 0 || ::lseek(fd_, 0, SEEK_END) < 0) {
    *error = ErrnoText("cannot write", path, errno);
    return false;
  }
  return true;
}

bool PolicyJournalWriter::Append(const JournalEntry& entry, std::string* error) {
  // The bounds match those DecodePayload accepts, so every record appended can be read back.
  if (entry.sub_key.size() > kMaxSubKeySize || entry.value_name.size() > kRegMaxValueNameLength ||
      entry.data.size() > kRegMaxValueSize) {
    *error = "a registry name or value too long to journal: " + entry.sub_key;
    return false;
  }
  // Each record is synced before returning, so the caller's registry write follows a durable
  // record; Append without a successful Open fails with EBADF.
  if (fd_ < 0 || !WriteAll(fd_, EncodeRecord(entry)) || ::fdatasync(fd_) != 0) {
    *error = ErrnoText("cannot write", path_, fd_ < 0 ? EBADF : errno);
    return false;
  }
  return true;
}

}  // namespace delivery

// The policy journal: what applying a configuration's policies replaced in the registry, so that a
// revert can put it back.
//
// The file starts with the 8 bytes "TAVPJNL1"; then come records, each a 4-byte little-endian
// payload length, the payload's 4-byte CRC-32, and the payload:
//   kind (1 byte: 1 a value, 2 a key), root key (4 bytes), subkey length (4) and bytes, value name
//   length (4) and bytes, existed (1 byte: the value was there before), value type (4), data length
//   (4) and bytes.
// All numbers are little-endian. A record is made durable (fsync) before the registry write it
// describes, so a crash leaves at most one incomplete record, the last; a reader drops it (the
// write it announced never began) and a writer cuts it off before appending. Anything else that
// does not parse (a bad header, a record whose CRC fails before the end, a length out of bounds)
// is damage: the reader refuses the whole file.
#ifndef TAVOBJ_DELIVERY_POLICY_JOURNAL_H_
#define TAVOBJ_DELIVERY_POLICY_JOURNAL_H_

#include <string>
#include <vector>

#include "tavobj/platform/types.h"

class CConfigurationObj;

namespace delivery {

struct JournalEntry {
  enum Kind : BYTE {
    kValue = 1,  // a value the apply was about to write: its prior type and data, or none
    kKey = 2,    // a key the apply was about to create (one record per missing level, top down)
  };
  Kind kind = kValue;
  DWORD root = 0;  // a predefined root key as its 32-bit value
  std::string sub_key;
  std::string value_name;  // kValue: empty for the key's default value
  bool existed = false;    // kValue: true when the value was there before
  DWORD type = 0;          // kValue with existed: the prior type and data
  std::string data;

  bool operator==(const JournalEntry&) const = default;
};

// The journal of `config`'s policies for the calling user, in the platform's "policy-journal"
// service folder; named by the configuration's GUID and Id and the user id, since HKEY_CURRENT_USER
// is the caller's own hive. Empty when the folder cannot be made.
std::string PolicyJournalPath(const CConfigurationObj& config);

// Reads the journal at `path` into `entries`, in the order they were written. False, with a reason
// in *error, when the file cannot be read or is damaged; a missing file is an error too.
bool ReadPolicyJournal(const std::string& path, std::vector<JournalEntry>* entries, std::string* error);

// Appends records to a journal, creating it (and making its name durable) when missing. Opening an
// existing journal checks it as ReadPolicyJournal does and cuts off an incomplete last record.
class PolicyJournalWriter {
 public:
  PolicyJournalWriter() = default;
  ~PolicyJournalWriter();
  PolicyJournalWriter(const PolicyJournalWriter&) = delete;
  PolicyJournalWriter& operator=(const PolicyJournalWriter&) = delete;

  bool Open(const std::string& path, std::string* error);
  // Writes the record and waits until it is on disk. False when either fails.
  bool Append(const JournalEntry& entry, std::string* error);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_POLICY_JOURNAL_H_

// Policies applied with a journal and reverted from it: the registry comes back value for value
// (also after an apply killed half-way), dry runs change nothing, and a damaged journal is refused
// before anything is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "platform/file_system.h"
#include "support/child_program.h"
#include "support/registry_values.h"
#include "support/sample_policies.h"
#include "support/temp_dir.h"

namespace {

using delivery::JournalEntry;
using delivery::PolicyChange;

using Registry = test::PolicyHives;

// Each test starts from the seeded sample registry and the sample policy configuration. The
// journal path is derived from that configuration, so applies and reverts in one test share a
// single journal file.
class PolicyJournalTest : public test::PlatformTest {
 protected:
  PolicyJournalTest() {
    test::SeedSampleRegistry();
    config_ = test::SamplePolicyConfiguration();
    journal_ = delivery::PolicyJournalPath(*config_);
  }

  // Runs ApplyPolicies, records each reported change when `changes` is given, and expects success,
  // printing the error otherwise. It returns the result so callers can ASSERT on it.
  bool Apply(bool dry_run, std::vector<PolicyChange>* changes = nullptr) {
    std::string error;
    const bool ok = delivery::ApplyPolicies(config_.get(), journal_, dry_run, Recorder(changes), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // Leaves judging the result to the caller, because some tests expect the revert to fail and read
  // `error`.
  bool Revert(bool dry_run, std::string* error, std::vector<PolicyChange>* changes = nullptr) {
    return delivery::RevertPolicies(journal_, dry_run, Recorder(changes), error);
  }
  // Builds an observer that appends each change when given a vector and drops changes when given
  // null.
  static delivery::PolicyObserver Recorder(std::vector<PolicyChange>* changes) {
    return [changes](const PolicyChange& change) {
      if (changes) changes->push_back(change);
    };
  }
  bool JournalExists() { return platform::FileSystem::Default()->Exists(journal_); }

  std::unique_ptr<CConfigurationObj> config_;
  std::string journal_;
};

// A real apply, then a real revert. The registry must match the earlier snapshot in every value,
// and the journal file must be gone.
TEST_F(PolicyJournalTest, RevertAfterApplyPutsBackEveryValueAndRemovesWhatWasNew) {
  const Registry before;
  ASSERT_TRUE(Apply(false));
  // The four bytes are the DWORD 9 in little-endian order. After the apply, Mode holds a REG_DWORD
  // of 9.
  EXPECT_EQ(test::GetRegistryValue(HKEY_CURRENT_USER, test::kSampleExistingKey, "Mode"),
            (test::RegistryValue{REG_DWORD, std::string("\x09\0\0\0", 4)}));
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, test::kSampleExistingKey, nullptr), "default text");
  EXPECT_EQ(test::GetRegistryValue(HKEY_LOCAL_MACHINE, test::kSampleMachineKey, "Blob"),
            (test::RegistryValue{REG_BINARY, std::string("\0\1\2\xFF", 4)}));
  // The apply created a nested key that did not exist before. The revert must remove it along with
  // its parent.
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Tav Policies\\New\\Deeper"));

  std::string error;
  std::vector<PolicyChange> changes;
  ASSERT_TRUE(Revert(false, &error, &changes)) << error;
  EXPECT_EQ(Registry(), before);
  EXPECT_FALSE(JournalExists());
  // Newest first: the second write of Mode is undone before the first, so the oldest value stays.
  ASSERT_FALSE(changes.empty());
  // The first restore puts back the REG_SZ that Mode held between its two writes. The last restore
  // puts back the REG_DWORD it held before the apply.
  EXPECT_EQ(delivery::DescribeChange(changes.front()),
            "restore HKEY_CURRENT_USER\\Software\\Tav Policies\\Existing [Mode] REG_SZ");
  EXPECT_EQ(delivery::DescribeChange(changes.back()),
            "restore HKEY_CURRENT_USER\\Software\\Tav Policies\\Existing [Mode] REG_DWORD");
}

// A second apply meets a registry already changed by the first. The revert must still reach the
// state before the first apply, not the state between the two.
TEST_F(PolicyJournalTest, ApplyingTwiceStillRevertsToTheFirstPriorState) {
  const Registry before;
  ASSERT_TRUE(Apply(false));
  ASSERT_TRUE(Apply(false));
  std::string error;
  ASSERT_TRUE(Revert(false, &error)) << error;
  EXPECT_EQ(Registry(), before);
}

// Another writer adds the value "Theirs" to the key "New" after the apply. The revert removes only
// what the apply made.
TEST_F(PolicyJournalTest, AKeyFilledByOthersSinceTheApplyStays) {
  ASSERT_TRUE(Apply(false));
  ASSERT_EQ(test::SetRegistryString(HKEY_CURRENT_USER, "Software\\Tav Policies\\New", "Theirs", "x"), ERROR_SUCCESS);
  std::string error;
  std::vector<PolicyChange> changes;
  ASSERT_TRUE(Revert(false, &error, &changes)) << error;
  // The outside value survives, while the apply's own value "Count" and subkey "Deeper" are gone.
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, "Software\\Tav Policies\\New", "Theirs"), "x");
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, "Software\\Tav Policies\\New", "Count"), "<no value>");
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Tav Policies\\New\\Deeper"));
  bool kept = false;
  // The loop looks for a finished remove-key change on exactly "New" that carries a note. This is
  // how the revert reports keeping a key that is no longer empty.
  for (const PolicyChange& change : changes) {
    kept |= change.action == PolicyChange::kRemoveKey && change.sub_key == "Software\\Tav Policies\\New" &&
            change.phase == PolicyChange::kDone && !change.note.empty();
  }
  EXPECT_TRUE(kept);
}

// A dry apply must touch neither the registry nor the journal, and it reports six planned changes.
// A dry revert after a real apply must leave both the registry and the journal's bytes as they
// were, while still listing its undo steps.
TEST_F(PolicyJournalTest, DryRunsChangeNothingAndSayWhatTheyWouldDo) {
  const Registry before;
  std::vector<PolicyChange> planned;
  ASSERT_TRUE(Apply(true, &planned));
  EXPECT_EQ(Registry(), before);
  EXPECT_FALSE(JournalExists());
  ASSERT_EQ(planned.size(), 6u);
  for (const PolicyChange& change : planned) EXPECT_EQ(change.phase, PolicyChange::kPlanned);
  // A planned change tells whether it replaces a value of another type or creates a new value.
  EXPECT_EQ(delivery::DescribeChange(planned[0]),
            "would set HKEY_CURRENT_USER\\Software\\Tav Policies\\Existing [Mode] REG_SZ (replaces a REG_DWORD value)");
  EXPECT_EQ(delivery::DescribeChange(planned[1]),
            "would set HKEY_CURRENT_USER\\Software\\Tav Policies\\Existing [(default)] REG_SZ (new value)");

  ASSERT_TRUE(Apply(false));
  const Registry applied;
  // The journal's bytes are kept so the dry revert can be shown not to rewrite or trim the file.
  std::string journal_bytes = test::TempDir::ReadFile(journal_);
  std::string error;
  std::vector<PolicyChange> undo;
  ASSERT_TRUE(Revert(true, &error, &undo)) << error;
  EXPECT_EQ(Registry(), applied);
  EXPECT_EQ(test::TempDir::ReadFile(journal_), journal_bytes);
  EXPECT_FALSE(undo.empty());
}

// A real child applies the policies and is killed with SIGKILL at a given step: after its prior
// state is journaled but before its value is written, or after the write.
TEST_F(PolicyJournalTest, RevertAfterAnApplyKilledHalfWayPutsBackEverything) {
  struct Case {
    int step;
    const char* phase;
  };
  // Each case names an apply step and the point within it where the child stops. "journaled" means
  // its prior state is recorded but not yet written. "done" means the write has happened.
  for (const Case& c : {Case{1, "journaled"}, Case{3, "journaled"}, Case{3, "done"}, Case{6, "journaled"}}) {
    SCOPED_TRACE(std::to_string(c.step) + " " + c.phase);
    // Each case takes a fresh snapshot, since the previous case's revert should already have
    // restored the registry.
    const Registry before;
    {
      // The child is scoped so it is reaped before the revert runs. "stopped" means it has reached
      // the requested point and is waiting to be killed.
      test::ChildProgram child("policy_journal_child", {root_.path(), std::to_string(c.step), c.phase});
      ASSERT_TRUE(child.started());
      ASSERT_EQ(child.ReadLine(), "stopped");
      child.Kill(SIGKILL);
      // A child killed by a signal reports 128 plus the signal number, here 128 + SIGKILL.
      EXPECT_EQ(child.Wait(), 128 + SIGKILL);
    }
    // Only at "done" has the step's value been written for certain, so only there must the
    // registry differ.
    if (std::string(c.phase) == "done") EXPECT_NE(Registry(), before);
    std::string error;
    ASSERT_TRUE(Revert(false, &error)) << error;
    EXPECT_EQ(Registry(), before);
  }
}

// The journal's own file: a record cut short by a crash is dropped and overwritten; damage
// anywhere else is refused with a reason, and nothing is reverted.
TEST_F(PolicyJournalTest, JournalFileTornTailAndDamage) {
  const std::string path = root_.File("j.journal");
  // A value entry and a key entry, written in that order. A cut tail must leave the value entry
  // readable on its own.
  JournalEntry value{JournalEntry::kValue, 0x80000001u, "Software\\X", "Name", true, REG_SZ, std::string("v\0", 2)};
  JournalEntry key{JournalEntry::kKey, 0x80000002u, "Software\\Y", "", false, 0, ""};
  std::string error;
  {
    // The writer lives in its own block, so it is destroyed before the file is read back.
    delivery::PolicyJournalWriter writer;
    ASSERT_TRUE(writer.Open(path, &error)) << error;
    ASSERT_TRUE(writer.Append(value, &error)) << error;
    ASSERT_TRUE(writer.Append(key, &error)) << error;
  }
  const std::string whole = test::TempDir::ReadFile(path);
  std::vector<JournalEntry> entries;
  // Each cut falls inside the second record. The reader drops the torn record and still succeeds
  // with the first entry alone.
  for (size_t cut : {size_t{1}, size_t{5}, size_t{9}}) {  // inside the last record's header or payload
    root_.WriteFile("j.journal", whole.substr(0, whole.size() - cut));
    ASSERT_TRUE(delivery::ReadPolicyJournal(path, &entries, &error)) << error;
    EXPECT_EQ(entries, std::vector<JournalEntry>{value});
  }
  {
    delivery::PolicyJournalWriter writer;  // cuts the torn record off before appending
    ASSERT_TRUE(writer.Open(path, &error)) << error;
    ASSERT_TRUE(writer.Append(key, &error)) << error;
  }
  ASSERT_TRUE(delivery::ReadPolicyJournal(path, &entries, &error)) << error;
  // The torn bytes were removed, not left between the records, because the file reads back as
  // exactly value then key.
  EXPECT_EQ(entries, (std::vector<JournalEntry>{value, key}));

  // The file header is the first 8 bytes, since the bad-magic case replaces exactly those. The
  // first record's payload starts after a further 8-byte record header.
  const size_t first_payload = 8 + 8;
  struct Damage {
    const char* what;
    std::string bytes;
  };
  // Both copies are the intact two-record file, each damaged in a different way.
  std::string bad_crc = whole, huge = whole;
  bad_crc[first_payload + 3] ^= 0x40;  // inside the first record, not the last
  huge[8 + 3] = '\x7F';                // the first record's length
  // Four damages: a wrong magic, a flipped bit in the first payload, a length reaching past the
  // data, and an empty file. The empty file counts as "not a policy journal". Unlike a torn tail,
  // the writer's Open refuses each one and leaves the bytes exactly as they were.
  for (const Damage& damage : {Damage{"not a policy journal", "NOTAJRNL" + whole.substr(8)},
                               Damage{"bad checksum", bad_crc}, Damage{"out of bounds", huge},
                               Damage{"not a policy journal", ""}}) {
    SCOPED_TRACE(damage.what);
    root_.WriteFile("j.journal", damage.bytes);
    EXPECT_FALSE(delivery::ReadPolicyJournal(path, &entries, &error));
    EXPECT_NE(error.find(damage.what), std::string::npos) << error;
    delivery::PolicyJournalWriter writer;
    EXPECT_FALSE(writer.Open(path, &error));
    EXPECT_EQ(test::TempDir::ReadFile(path), damage.bytes);
  }
  // A missing file is a failure for the reader, not an empty journal.
  EXPECT_FALSE(delivery::ReadPolicyJournal(root_.File("missing.journal"), &entries, &error));
}

// After a real apply, one bit in the first record's payload is flipped. The revert must fail with
// "damaged policy journal" before undoing anything, leaving both the applied registry and the
// journal in place.
TEST_F(PolicyJournalTest, ADamagedJournalRevertsNothing) {
  ASSERT_TRUE(Apply(false));
  const Registry applied;
  std::string bytes = test::TempDir::ReadFile(journal_);
  bytes[8 + 8 + 2] ^= 1;  // the first record's payload; later records follow it
  {
    // Opening with "wb" truncates the file, so the rewrite replaces the journal with the damaged
    // bytes, same length.
    FILE* file = std::fopen(journal_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string error;
  EXPECT_FALSE(Revert(false, &error));
  EXPECT_NE(error.find("damaged policy journal"), std::string::npos) << error;
  EXPECT_EQ(Registry(), applied);
  EXPECT_TRUE(JournalExists());
}

}  // namespace

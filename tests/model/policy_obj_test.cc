// Policies: the value forms, names, archive and report forms, the Policies rows, and Apply, both
// through an enforcer component and straight into the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/sample_enforcer.h"
#include "platform/inproc_server.h"
#include "support/archive_copy.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/policy_obj.h"

namespace {

// Copies exactly GetValueSize bytes, embedded zeros included, so values compare byte by byte.
std::string ValueBytes(const CPolicyObj& policy) {
  return std::string(reinterpret_cast<const char*>(policy.GetValue()), policy.GetValueSize());
}

// A fresh policy is REG_SZ with no value. Lists and numbers set their own type; texts and raw
// bytes keep whatever type is set.
TEST(PolicyObjTest, ValueFormsAndTheirTypes) {
  CPolicyObj policy;
  EXPECT_EQ(policy.m_ValueType, REG_SZ);
  EXPECT_EQ(policy.GetValueSize(), 0u);
  EXPECT_EQ(policy.GetValue(), nullptr);

  CStringList list;
  list.AddTail("a");
  list.AddTail("bc");
  policy.SetValue(list);
  // Each string ends in a zero and the list ends in one more: 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(ValueBytes(policy), std::string("a\0bc\0\0", 6));
  EXPECT_EQ(policy.m_ValueType, REG_MULTI_SZ);
  CStringList empty_list;
  policy.SetValue(empty_list);
  // An empty list is one zero byte, not an empty value.
  EXPECT_EQ(ValueBytes(policy), std::string("\0", 1));

  policy.SetValue(DWORD{258});
  // 258 is 0x0102, stored low byte first as 02 01 00 00.
  EXPECT_EQ(ValueBytes(policy), std::string("\x02\x01\0\0", 4));
  EXPECT_EQ(policy.m_ValueType, REG_DWORD);

  // Texts and bytes leave the type alone.
  policy.SetValue("on");
  EXPECT_EQ(ValueBytes(policy), std::string("on\0", 3));
  // A null text clears the value to size 0, and the type stays REG_DWORD from the number set
  // above.
  policy.SetValue(static_cast<const char*>(nullptr));
  EXPECT_EQ(policy.GetValueSize(), 0u);
  EXPECT_EQ(policy.m_ValueType, REG_DWORD);
  const std::string largest(CPolicyObj::kMaxValueSize, 'x');
  // Exactly kMaxValueSize bytes are kept; one byte more clears the value rather than cutting it
  // short.
  policy.SetValue(largest.data(), CPolicyObj::kMaxValueSize);
  EXPECT_EQ(ValueBytes(policy), largest);
  policy.SetValue(largest.data(), CPolicyObj::kMaxValueSize + 1);
  EXPECT_EQ(policy.GetValueSize(), 0u);
  // A list is not bound by that size.
  CStringList long_list;
  for (int i = 0; i < 10; ++i) long_list.AddTail(CString(std::string(300, 'a' + i).c_str()));
  policy.SetValue(long_list);
  // Ten strings of 300 characters plus their zeros and the final zero: 10 × 301 + 1 = 3011 bytes.
  EXPECT_EQ(policy.GetValueSize(), 10u * 301 + 1);

  // A copy holds bytes of its own.
  CPolicyObj copy(policy);
  EXPECT_EQ(ValueBytes(copy), ValueBytes(policy));
  // The copy has its own buffer, not a pointer to the source's.
  EXPECT_NE(copy.GetValue(), policy.GetValue());
}

TEST(PolicyObjTest, NamesOfRootsAndTypesAndTheConfigurableMarker) {
  const std::vector<std::pair<DWORD, std::string>> roots = {
      {0x80000000, "HKEY_CLASSES_ROOT"}, {0x80000002, "HKEY_LOCAL_MACHINE"}, {0x80000004, "HKEY_PERFROMANCE_DATA"},
      {0x80000006, "HKEY_DYN_DATA"},     {0x80000007, "UNKNOWN"},            {0, "UNKNOWN"}};
  // A root outside the known set, and 0, both name as UNKNOWN.
  for (const auto& [root, name] : roots) EXPECT_EQ(CPolicyObj::RootKeyName(root), name) << std::hex << root;
  const std::vector<std::pair<DWORD, std::string>> types = {
      {0, "REG_NONE"}, {4, "REG_DWORD"}, {5, "UNKNOWN"}, {6, "UNKNOWN"}, {7, "REG_MULTI_SZ"},
      {10, "REG_RESOURCE_REQUIREMENTS_LIST"}, {11, "UNKNOWN"}};
  // Types 5 and 6 name as UNKNOWN even though they lie between known types.
  for (const auto& [type, name] : types) EXPECT_EQ(CPolicyObj::ValueTypeName(type), name) << type;

  // Only the exact-case marker "|Defaults|" makes a name configurable, with or without text before
  // it; lower case or no bars does not.
  for (const auto& [name, configurable] : std::vector<std::pair<const char*, int>>{
           {"Desktop |Defaults|", 1}, {"desktop |defaults|", 0}, {"|Defaults|", 1}, {"Defaults", 0}}) {
    EXPECT_EQ(CPolicyObj(name, nullptr).IsConfigurable(), configurable) << name;
  }
}

// Shared sample whose text value WXYZ is stored with its terminator, five bytes in all.
CPolicyObj SamplePolicy() {
  CPolicyObj policy("Wallpaper", nullptr);
  policy.SetId(12);
  policy.SetOrdinal(2);
  policy.m_Provider = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  policy.m_Key = 0x80000001;
  policy.m_SubKey = "Control Panel\\Desktop";
  policy.m_ValueName = "Wallpaper";
  policy.m_ValueType = REG_SZ;
  policy.m_State = 0x1234;
  policy.SetValue("WXYZ");
  return policy;
}

TEST(PolicyObjTest, ArchiveRoundTripAndDamagedLengths) {
  CPolicyObj source = SamplePolicy();
  std::unique_ptr<CPolicyObj> loaded = test::ArchiveCopy(source);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetId(), 12u);
  EXPECT_EQ(loaded->GetOrdinal(), 2);
  EXPECT_EQ(loaded->m_Provider, source.m_Provider);
  EXPECT_EQ(loaded->m_Key, 0x80000001u);
  EXPECT_EQ(loaded->m_SubKey, "Control Panel\\Desktop");
  EXPECT_EQ(loaded->m_ValueName, "Wallpaper");
  EXPECT_EQ(loaded->m_State, 0x1234);
  EXPECT_EQ(ValueBytes(*loaded), std::string("WXYZ\0", 5));

  // An empty value archives no bytes and loads empty.
  CPolicyObj empty = SamplePolicy();
  empty.SetValue(static_cast<const char*>(nullptr));
  // The five missing bytes are WXYZ and its zero, so an empty value writes its length and no data.
  EXPECT_EQ(test::ArchiveBytes(source).size() - test::ArchiveBytes(empty).size(), 5u);
  EXPECT_EQ(test::ArchiveCopy(empty)->GetValue(), nullptr);

  // A length beyond the end of the archive is refused before anything is allocated.
  std::vector<BYTE> bytes = test::ArchiveBytes(source);
  // The value length 5, written low byte first, sits right before the state 0x1234, written low
  // byte first; finding that run of six bytes locates the length field in the archive.
  const std::string length_and_state("\x05\0\0\0\x34\x12", 6);
  auto at = std::search(bytes.begin(), bytes.end(), length_and_state.begin(), length_and_state.end());
  ASSERT_NE(at, bytes.end());
  // The length becomes 0xFFFFFFFF, far past the end of the file, so loading must throw endOfFile.
  for (int i = 0; i < 4; ++i) at[i] = 0xFF;
  CMemFile file(bytes);
  CArchive archive(&file, CArchive::load);
  try {
    delete archive.ReadObject(RUNTIME_CLASS(CPolicyObj));
    ADD_FAILURE() << "the archive loaded";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::endOfFile);
  }
}

TEST(PolicyObjTest, ExportWritesTheValueFortyBytesToALine) {
  CPolicyObj policy = SamplePolicy();
  std::string value(40, '\0');
  // Byte i holds the value i, from 0 to 39.
  for (int i = 0; i < 40; ++i) value[i] = static_cast<char>(i);
  policy.m_ValueType = REG_BINARY;
  policy.SetValue(value.data(), 40);
  CMemFile file;
  // With indent 2 the Begin and End lines get two spaces and the fields four.
  policy.Export(file, 2);
  // 0x80000001 prints as HKEY_CURRENT_USER and state 0x1234 as 4660. The forty bytes fill exactly
  // one line of 80 hex digits, followed by a line holding only the indent.
  EXPECT_EQ(test::ReportText(file),
            "  Begin Policies\r\n"
            "    Policies: Wallpaper\r\n"
            "    Ordinal: 2\r\n"
            "    State: 4660\r\n"
            "    CLSID: {01020304-0506-0708-090A-0B0C0D0E0F10}\r\n"
            "    HKEY: HKEY_CURRENT_USER\r\n"
            "    Sub-Key: Control Panel\\Desktop\r\n"
            "    Value Name: Wallpaper\r\n"
            "    REG Type: REG_BINARY\r\n"
            "    Binary Size: 40\r\n"
            "    Binary Data:\r\n"
            "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324252627    \r\n"
            "    \r\n"
            "  End Policies\r\n");

  // An empty value writes no data lines. Two bytes give one short line with no indent-only line
  // after it, so that extra line follows only a full forty-byte line.
  const std::string tail = "    Binary Data:\r\n";
  for (const auto& [bytes, after] : std::vector<std::pair<std::string, std::string>>{
           {std::string(), ""}, {std::string("\xAB\x01", 2), "AB01    \r\n"}}) {
    policy.SetValue(bytes.data(), static_cast<DWORD>(bytes.size()));
    CMemFile short_file;
    policy.Export(short_file, 2);
    const std::string text = test::ReportText(short_file);
    EXPECT_NE(text.find("    Binary Size: " + std::to_string(bytes.size()) + "\r\n" + tail + after + "  End Policies\r\n"),
              std::string::npos)
        << text;
  }
}

class PolicyObjStoreTest : public test::ModelStoreTest {
 protected:
  // Returns the Policies rows whose PolicyId equals the given id.
  std::vector<test::Row> PolicyRow(DWORD id) { return RowsWithKey("Policies", 5, "PolicyId", id); }
};

// A stored row gets its ConfigId from the configuration the policy belongs to and has no name
// column; Save and Remove touch only the policy's own row.
TEST_P(PolicyObjStoreTest, RowsKeepEveryFieldAndFollowTheShapeOfTheTable) {
  CConfigurationObj config;
  config.SetId(40);
  auto* policy = new CPolicyObj(SamplePolicy());
  // The copied id 12 is dropped so Append gives the policy a new row of its own.
  policy->SetId(kUnassignedId);
  // AddPolicy links the policy to the configuration whose id 40 ends up in ConfigId.
  config.AddPolicy(policy);
  policy->Append(&database_);
  ASSERT_TRUE(policy->IsValid());
  ASSERT_EQ(PolicyRow(policy->GetId()).size(), 1u);
  test::Row row = PolicyRow(policy->GetId())[0];
  EXPECT_EQ(row["ConfigId"], "40");
  EXPECT_EQ(row["SubKey"], "Control Panel\\Desktop");
  EXPECT_EQ(row.count("Name"), 0u);  // the table keeps no name: a stored policy comes back without one

  CPolicyObj loaded;
  loaded.Restore(&database_, policy->GetId());
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_TRUE(loaded.GetName().IsEmpty());
  EXPECT_EQ(loaded.GetOrdinal(), 2);
  EXPECT_EQ(loaded.m_Provider, policy->m_Provider);
  EXPECT_EQ(loaded.m_Key, 0x80000001u);
  EXPECT_EQ(loaded.m_ValueName, "Wallpaper");
  EXPECT_EQ(loaded.m_ValueType, REG_SZ);
  EXPECT_EQ(loaded.m_State, 0x1234);
  EXPECT_EQ(ValueBytes(loaded), std::string("WXYZ\0", 5));
  // Restore reads ConfigId from the row but does not link the policy to any configuration.
  EXPECT_EQ(loaded.GetConfig(), nullptr);  // the link comes from the list, never from the row

  // Save rewrites the row it is given; another policy's row stays as it was.
  CPolicyObj other = SamplePolicy();
  other.SetId(kUnassignedId);
  other.Append(&database_);
  // Setting a number switches the type to REG_DWORD, stored as 4; the other policy's row keeps 1
  // from REG_SZ.
  policy->SetValue(DWORD{7});
  policy->Save(&database_);
  EXPECT_EQ(PolicyRow(policy->GetId())[0]["ValueType"], "4");
  EXPECT_EQ(PolicyRow(other.GetId())[0]["ValueType"], "1");

  // A restore of a missing id changes no field.
  loaded.Restore(&database_, 999);
  EXPECT_FALSE(loaded.IsValid());
  EXPECT_EQ(loaded.m_ValueName, "Wallpaper");

  policy->Remove(&database_);
  EXPECT_TRUE(PolicyRow(policy->GetId()).empty());
  EXPECT_EQ(PolicyRow(other.GetId()).size(), 1u);
}

// A 3011-byte list exceeds what the store takes: Append reports kZdbBadArgument, the policy stays
// invalid and no partial row is written.
TEST_P(PolicyObjStoreTest, ValuesTooLongForTheStoreAreRefusedNotCut) {
  CPolicyObj policy("Long list", nullptr);
  CStringList list;
  for (int i = 0; i < 10; ++i) list.AddTail(CString(std::string(300, 'a').c_str()));
  policy.SetValue(list);
  policy.Append(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbBadArgument);
  EXPECT_FALSE(policy.IsValid());
  EXPECT_TRUE(AllRows("Policies").empty());

  // The longest storable value comes back whole.
  const std::string largest(CPolicyObj::kMaxValueSize, 'v');
  policy.m_ValueType = REG_BINARY;
  policy.SetValue(largest.data(), CPolicyObj::kMaxValueSize);
  // The error is reset so the check after Save sees only Save's result.
  database_.SetLastError(kZdbOk);
  policy.Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  CPolicyObj loaded;
  loaded.Restore(&database_, policy.GetId());
  EXPECT_EQ(ValueBytes(loaded), largest);
}

// Apply, in a registry of the test's own.
class PolicyApplyTest : public test::PlatformTest {
 protected:
  // Registers the sample enforcer's class in this process so policies naming CLSID_SampleEnforcer
  // can reach it.
  PolicyApplyTest() { components::RegisterSampleEnforcerClass(); }

  // Every policy built here targets HKEY_CURRENT_USER\Software\Policies\Sample, value Value, with
  // ordinal 4, and takes the value bytes as given with no length check.
  static CPolicyObj Policy(DWORD type, const std::string& bytes, REFCLSID provider = GUID_NULL) {
    CPolicyObj policy("policy", nullptr);
    policy.m_Provider = provider;
    policy.m_Key = 0x80000001;
    policy.m_SubKey = "Software\\Policies\\Sample";
    policy.m_ValueName = "Value";
    policy.m_ValueType = type;
    policy.SetValue(bytes.data(), static_cast<DWORD>(bytes.size()));
    policy.SetOrdinal(4);
    return policy;
  }
  // Reads a value back from the test's registry; the bytes read "<no key>" or "<no value>" when
  // nothing is there.
  static test::RegistryValue Written(const char* name = "Value") {
    return test::GetRegistryValue(HKEY_CURRENT_USER, "Software\\Policies\\Sample", name);
  }
  // Reads the file where the sample enforcer logs one line per call.
  static std::string Journal() { return test::TempDir::ReadFile(components::SampleEnforcerJournalPath()); }
};

TEST_F(PolicyApplyTest, ValuesOfEachKindAreWrittenAsTheyAre) {
  const std::vector<std::pair<DWORD, std::string>> values = {
      {REG_SZ, std::string("text\0", 5)},         {REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
      {REG_DWORD, std::string("\x02\x01\0\0", 4)}, {REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {REG_MULTI_SZ, std::string("\0", 1)},       {REG_BINARY, std::string("\0\xFF\x10", 3)},
      {REG_NONE, std::string()}};
  // With a GUID_NULL provider each value is written directly with its own type and exact bytes,
  // including the one-byte empty list and the empty REG_NONE value.
  for (const auto& [type, bytes] : values) {
    SCOPED_TRACE(type);
    CPolicyObj policy = Policy(type, bytes);
    EXPECT_EQ(policy.Apply(), 1);
    EXPECT_EQ(Written(), (test::RegistryValue{type, bytes}));
  }
  // An empty value name is the key's default value.
  CPolicyObj unnamed = Policy(REG_SZ, std::string("default\0", 8));
  unnamed.m_ValueName.Empty();
  EXPECT_EQ(unnamed.Apply(), 1);
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, "Software\\Policies\\Sample", nullptr), "default");
  // No provider key was made while looking for an enforcer.
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + platform::ClassIdText(GUID_NULL)));
}

// Each value has the wrong length or lacks a required terminator for its type, so Apply returns 0
// and not even the key is created.
TEST_F(PolicyApplyTest, ValuesThatDoNotFitTheirTypeAreNotWritten) {
  const std::vector<std::pair<DWORD, std::string>> values = {
      {REG_DWORD, std::string("\x01\x02\x03", 3)},  // a number of three bytes
      {REG_SZ, std::string("text", 4)},             // a text without its terminator
      {REG_SZ, std::string()},                      // no text at all
      {REG_EXPAND_SZ, std::string("x", 1)},
      {REG_MULTI_SZ, std::string("a\0", 2)},  // a list without its final zero
      {REG_MULTI_SZ, std::string()}};
  for (const auto& [type, bytes] : values) {
    SCOPED_TRACE(type);
    CPolicyObj policy = Policy(type, bytes, CLSID_SampleEnforcer);
    EXPECT_EQ(policy.Apply(), 0);
    EXPECT_EQ(Written().bytes, "<no key>");
  }
  // The check runs before any enforcer is asked, so the journal stays empty.
  EXPECT_EQ(Journal(), "");  // not even the enforcer was asked
}

// A zero root or a root the registry does not have makes Apply return 0.
TEST_F(PolicyApplyTest, WithoutRootKeyOrEnforcerNothingIsApplied) {
  CPolicyObj policy = Policy(REG_SZ, std::string("x\0", 2));
  policy.m_Key = 0;
  EXPECT_EQ(policy.Apply(), 0);
  policy.m_Key = 0x80000009;  // not a root the registry has
  EXPECT_EQ(policy.Apply(), 0);
}

TEST_F(PolicyApplyTest, EnforcerNamedByTheProviderOrByTheRegistryTakesThePolicy) {
  const GUID provider = {0xAAAA0001, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  const std::string provider_key = "CLSID\\" + platform::ClassIdText(provider);
  struct Case {
    const char* what;
    GUID provider;
    const char* enforcer_value;  // the provider's "Enforcer" value; null for none
  };
  const std::vector<Case> cases = {
      {"the provider is the enforcer", CLSID_SampleEnforcer, nullptr},
      {"the registry names the enforcer", provider, "{7e2b9c41-6a0d-4c3f-b518-2f90d46e0c73}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the second case the provider's class key names the enforcer through its "Enforcer" value.
    if (c.enforcer_value) test::SetRegistryString(HKEY_CLASSES_ROOT, provider_key, "Enforcer", c.enforcer_value);
    CPolicyObj policy = Policy(REG_DWORD, std::string("\x05\0\0\0", 4), c.provider);
    policy.m_State = 0;
    EXPECT_EQ(policy.Apply(), 1);
    // The enforcer writes under "Policy" plus the ordinal, 4 here, and not under the policy's
    // value name.
    EXPECT_EQ(Written("Policy 4"), (test::RegistryValue{REG_DWORD, std::string("\x05\0\0\0", 4)}));
    EXPECT_EQ(Written().bytes, "<no value>");  // the enforcer wrote it its own way
    // The journal is cleared so the next case starts from an empty file.
    std::remove(components::SampleEnforcerJournalPath().c_str());
  }

  // The state goes to the enforcer: this one takes a non-zero state as "off".
  CPolicyObj off = Policy(REG_DWORD, std::string("\x05\0\0\0", 4), CLSID_SampleEnforcer);
  off.m_State = 1;
  EXPECT_EQ(off.Apply(), 1);
  EXPECT_EQ(Written("Policy 4").bytes, "<no value>");
  EXPECT_EQ(Journal(), "ordinal=4 state=1 root=80000001 subkey=Software\\Policies\\Sample type=4 bytes=4 result=00000000\n");

  // An enforcer that refuses (it cannot size a binary value) leaves the value to the library, and
  // an "Enforcer" text that is no class id leaves the provider in place (here: none to create).
  std::remove(components::SampleEnforcerJournalPath().c_str());
  // The enforcer answers 80070057 for the binary value and logs 0 bytes; Apply then writes the
  // value directly and still returns 1.
  CPolicyObj binary = Policy(REG_BINARY, std::string("\x01\x02", 2), CLSID_SampleEnforcer);
  EXPECT_EQ(binary.Apply(), 1);
  EXPECT_EQ(Written(), (test::RegistryValue{REG_BINARY, std::string("\x01\x02", 2)}));
  EXPECT_EQ(Journal(), "ordinal=4 state=0 root=80000001 subkey=Software\\Policies\\Sample type=3 bytes=0 result=80070057\n");
  // This text is no class id, so the provider itself stays the candidate; with no class registered
  // for it, the value is written directly.
  test::SetRegistryString(HKEY_CLASSES_ROOT, provider_key, "Enforcer", "sample enforcer");
  CPolicyObj unparsed = Policy(REG_SZ, std::string("direct\0", 7), provider);
  EXPECT_EQ(unparsed.Apply(), 1);
  EXPECT_EQ(Written().bytes, std::string("direct\0", 7));
}

TEST_F(PolicyApplyTest, EnforcerRegisteredByTavctlServesAProcessThatRegisteredNothing) {
  ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
  int exit_code = -1;
  test::RunTavctl({"register"}, &exit_code);
  ASSERT_EQ(exit_code, 0);
  // The child gets the enforcer's class id, the root in hex, the subkey, the value name and the
  // text, and registers nothing itself; it prints Apply's result.
  test::ChildProgram child("policy_apply", {platform::ClassIdText(CLSID_SampleEnforcer), "80000001",
                                            "Software\\Policies\\Sample", "Value", "through the registry"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ReadLine(), "1");
  child.Wait();
  ::unsetenv("TAVOBJ_ROOT");
  // The child's policy has ordinal 3, so the enforcer writes "Policy 3": the text and its zero, 21
  // bytes.
  EXPECT_EQ(Written("Policy 3").bytes, std::string("through the registry\0", 21));
  EXPECT_NE(Journal().find("ordinal=3 state=0"), std::string::npos);
}

// Every store test runs once for each backend that AllBackends lists.
INSTANTIATE_TEST_SUITE_P(Backends, PolicyObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace

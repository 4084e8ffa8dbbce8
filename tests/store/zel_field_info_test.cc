// CZelFieldInfo conversions between the stored types and text, 32-bit, 16-bit, float and boolean.
#include <cstring>

#include "store/store_fixture.h"

namespace {

using test::StoreTest;

// The fixture takes the cached People recordset, which binds no members, and Field returns one of
// its fields cleared, so each test writes a value through one setter and reads it back through
// every getter. The expected results are checked on each backend, along with how text and byte
// values are cut to their buffers and how a field with no buffer ignores every call.
class FieldInfoTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    people_ = db_.GetRecordset("People");
    ASSERT_NE(people_, nullptr);
  }
  void TearDown() override { db_.ReleaseRecordset(people_); }
  CZelFieldInfo Field(const char* name) {
    CZelFieldInfo info = people_->GetFieldInfo(name);
    EXPECT_EQ(info.HasBuffer(), 1) << name;
    // Clearing gives each case the same starting value whatever earlier records left in the
    // buffer.
    info.Clear();
    return info;
  }

  CZelRecordset* people_ = nullptr;
};

TEST_P(FieldInfoTest, ReadingEachType) {
  CZelFieldInfo id = Field("Id");
  id.SetValue(static_cast<DWORD>(0xFFFFFFFE));
  // 0xFFFFFFFE reads as signed in text and float, -2, but as its unsigned value or its low 16 bits
  // from the integer getters.
  EXPECT_EQ(id.AsString(), "-2");
  EXPECT_EQ(id.AsDWord(), 0xFFFFFFFEu);
  EXPECT_EQ(id.AsWord(), 0xFFFEu);
  EXPECT_EQ(id.AsFloat(), -2.0f);

  CZelFieldInfo score = Field("Score");
  score.SetValue(static_cast<WORD>(65535));
  // Likewise the 16-bit 65535 reads as -1 in text and float.
  EXPECT_EQ(score.AsString(), "-1");
  EXPECT_EQ(score.AsDWord(), 65535u);
  EXPECT_EQ(score.AsWord(), 65535u);
  EXPECT_EQ(score.AsFloat(), -1.0f);

  CZelFieldInfo ratio = Field("Ratio");
  ratio.SetValue(-2.756f);
  // Text shows a float rounded to two decimals: -2.756 gives -2.76.
  EXPECT_EQ(ratio.AsString(), "-2.76");
  EXPECT_EQ(ratio.AsDWord(), 0xFFFFFFFEu);  // truncated toward zero
  EXPECT_EQ(ratio.AsWord(), 0xFFFEu);
  EXPECT_FLOAT_EQ(ratio.AsFloat(), -2.756f);

  CZelFieldInfo flag = Field("Flag");
  flag.SetValue(static_cast<WORD>(2));
  // Any nonzero boolean reads as Yes and zero as No; the other getters return the stored 2
  // unchanged.
  EXPECT_EQ(flag.AsString(), "Yes");
  EXPECT_EQ(flag.AsDWord(), 2u);
  EXPECT_EQ(flag.AsBoolean(), 2);
  EXPECT_EQ(flag.AsFloat(), 2.0f);
  flag.Clear();
  EXPECT_EQ(flag.AsString(), "No");

  CZelFieldInfo name = Field("Name");
  name.SetValue("  42.5 apples");
  EXPECT_EQ(name.AsString(), "  42.5 apples");
  // Leading spaces are skipped and conversion stops at the first character that cannot belong to
  // the number.
  EXPECT_EQ(name.AsDWord(), 42u);
  EXPECT_FLOAT_EQ(name.AsFloat(), 42.5f);

  CZelFieldInfo guid = Field("Guid");
  // The bytes field has no text or numeric reading: every getter gives empty or zero.
  EXPECT_EQ(guid.AsString(), "");
  EXPECT_EQ(guid.AsDWord(), 0u);
  EXPECT_EQ(guid.AsFloat(), 0.0f);
}

TEST_P(FieldInfoTest, StoringIntoEachType) {
  CZelFieldInfo id = Field("Id");
  id.SetValue("");
  EXPECT_EQ(id.AsDWord(), 0u);
  id.SetValue("-7");
  EXPECT_EQ(id.AsDWord(), static_cast<DWORD>(-7));
  id.SetValue(static_cast<WORD>(0xFFFF));
  EXPECT_EQ(id.AsDWord(), 0xFFFFu);  // zero-extended
  id.SetValue(-3.9f);
  EXPECT_EQ(id.AsString(), "-3");

  CZelFieldInfo score = Field("Score");
  score.SetValue(static_cast<DWORD>(0x12345));
  // A 16-bit field keeps the low 16 bits: 0x12345 becomes 0x2345, 70000 becomes 4464, and 65536.5
  // truncates to 65536, which wraps to 0.
  EXPECT_EQ(score.AsWord(), 0x2345u);
  score.SetValue("70000");
  EXPECT_EQ(score.AsWord(), static_cast<WORD>(70000));
  score.SetValue(65536.5f);
  EXPECT_EQ(score.AsWord(), 0u);

  CZelFieldInfo ratio = Field("Ratio");
  ratio.SetValue(static_cast<DWORD>(0xFFFFFFFF));
  // 4294967295 has no exact float; the nearest one is 4294967296.
  EXPECT_EQ(ratio.AsFloat(), 4294967296.0f);  // as unsigned
  ratio.SetValue("1.25");
  EXPECT_EQ(ratio.AsFloat(), 1.25f);

  CZelFieldInfo flag = Field("Flag");
  flag.SetValue(static_cast<DWORD>(300));
  // 300 is 44 in its low byte, which is what the boolean field keeps.
  EXPECT_EQ(flag.AsDWord(), 44u);
  flag.SetValue("1");
  EXPECT_EQ(flag.AsDWord(), 44u);  // text and float leave a boolean alone
  flag.SetValue(1.0f);
  EXPECT_EQ(flag.AsDWord(), 44u);

  CZelFieldInfo name = Field("Name");
  name.SetValue(static_cast<DWORD>(0xFFFFFFFF));
  // Into text a 32-bit value is written signed and a 16-bit value unsigned, so 0xFFFFFFFF gives -1
  // and 65535 stays 65535; a float gets two decimals, 2/3 giving 0.67.
  EXPECT_EQ(name.AsString(), "-1");
  name.SetValue(static_cast<WORD>(65535));
  EXPECT_EQ(name.AsString(), "65535");
  name.SetValue(2.0f / 3.0f);
  EXPECT_EQ(name.AsString(), "0.67");

  CZelFieldInfo guid = Field("Guid");
  guid.SetValue("text");
  guid.SetValue(static_cast<DWORD>(5));
  // Neither text nor a number changes the bytes field's buffer.
  EXPECT_EQ(std::memcmp(guid.GetBuffer(), GUID_NULL.Data4, 8), 0);  // untouched
}

TEST_P(FieldInfoTest, TextIsCutToFitTheBuffer) {
  CZelFieldInfo name = Field("Name");
  // The buffer holds 261 bytes; text that does not fit whole is cut to 259 characters, while 260
  // characters still fit.
  ASSERT_EQ(name.GetBufSize(), 261u);
  name.SetValue(std::string(300, 'a').c_str());
  EXPECT_EQ(name.AsString(), std::string(259, 'a'));
  name.SetValue(std::string(260, 'b').c_str());  // fewer characters than bytes: it all fits
  EXPECT_EQ(name.AsString(), std::string(260, 'b'));
  name.SetValue(std::string(261, 'c').c_str());
  EXPECT_EQ(name.AsString(), std::string(259, 'c'));
  name.SetValue(static_cast<const char*>(nullptr));
  EXPECT_EQ(name.AsString(), "");
}

TEST_P(FieldInfoTest, BytesSetTheDataLength) {
  CZelFieldInfo data = Field("Data");
  data.SetValue("abcdef", 4);
  // Only the given length is copied: 4 of the 6 characters.
  EXPECT_EQ(data.GetDataLen(), 4u);
  EXPECT_EQ(std::memcmp(data.GetBuffer(), "abcd", 4), 0);
  data.SetValue(nullptr, 0);
  EXPECT_EQ(data.GetDataLen(), 0u);
  EXPECT_EQ(data.GetBuffer()[0], 'a');  // a zero length copies nothing
  const std::string big(64, 'z');
  data.SetValue(big.data(), 64);  // more than the buffer holds: cut to its size
  // The Data buffer holds 16 bytes, so the 64 given are cut to 16.
  EXPECT_EQ(data.GetDataLen(), 16u);
}

TEST_P(FieldInfoTest, EmptyRecordIsSafeToUse) {
  // An unknown name gives a field with no buffer, whose setters are ignored and whose getters
  // return empty or zero.
  CZelFieldInfo empty = people_->GetFieldInfo("NoSuchField");
  EXPECT_EQ(empty.HasBuffer(), 0);
  EXPECT_EQ(empty.GetType(), 0);
  EXPECT_EQ(empty.GetName(), "");
  empty.Clear();
  empty.SetValue("x");
  empty.SetValue(static_cast<DWORD>(1));
  empty.SetValue("xy", 2);
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_EQ(empty.AsDWord(), 0u);
  EXPECT_EQ(empty.GetDataLen(), 0u);
}

TEST_P(FieldInfoTest, StoreTakesEffectAtTheNextWrite) {
  CZelFieldInfo id = Field("Id");
  CZelFieldInfo name = Field("Name");
  id.SetValue(static_cast<DWORD>(9));
  name.SetValue("stored");
  people_->AddNew();  // the base class binds no members, so the buffers stay as set
  ASSERT_EQ(people_->Update(), 1);
  name.SetValue("not stored");
  ASSERT_EQ(people_->MoveFirst(), 1);
  ASSERT_EQ(people_->Edit(), 1);
  // Edit reloads the buffers from the stored record, so the text set after Update is gone.
  EXPECT_EQ(name.AsString(), "stored");
  EXPECT_EQ(id.AsDWord(), 9u);
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldInfoTest, test::AllBackends(), test::BackendName);

}  // namespace

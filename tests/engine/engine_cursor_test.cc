// Cursors: order of skips and finds, positions after writes and deletes, buffers, unique ids.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/store_tables.h"
#include "support/store_backends.h"
#include "tavobj/engine/zeldb.h"

namespace {

using test::GetLong;
using test::kGroup;
using test::kId;
using test::kName;
using test::kPeopleByGroup;
using test::kPeopleById;
using test::kPeopleByName;
using test::WalkIds;

// Runs each test once per store backend. SetUp opens a store at the backend's location, adds the
// sample tables and makes People the current table, so handle_ is also the cursor on People.
class EngineCursorTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // For a skipped backend handle_ stays null, and TearDown then has nothing to close.
    if (IsSkipped()) return;
    handle_ = ZDBInit(0, location_.Path().c_str(), 0, kZdbInterfaceVersion);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(test::AddSampleTables(handle_), kZdbOk);
    ASSERT_EQ(SchmSetCurrentTbl(handle_, "People", 0), kZdbOk);
  }
  void TearDown() override {
    // A test that closes the store itself sets handle_ to null, so the store is not closed twice.
    if (handle_) ZDBDone(handle_);
  }
  // People 1..6 in groups 2,1,2,1,2,1 added in id order, named so that name order differs.
  void AddSixPeople() {
    // In name order these give ids 2 (apple), 4, 6, 3, 5, 1 (fig).
    const char* names[] = {"fig", "apple", "date", "banana", "elder", "cherry"};
    for (DWORD id = 1; id <= 6; ++id) {
      // Odd ids go to group 2 and even ids to group 1, so group order is 2, 4, 6 and then 1, 3, 5.
      ASSERT_EQ(test::AddPerson(handle_, id, id % 2 ? 2 : 1, names[id - 1]), kZdbOk);
    }
  }
  // Starts at the last record of the index and steps back until a skip fails, giving the ids in
  // reverse index order.
  std::vector<DWORD> WalkBackwards(DWORD index) {
    std::vector<DWORD> ids;
    for (WORD status = ZDBRecordSkip(handle_, index, kZdbSkipLast); status == kZdbOk;
         status = ZDBRecordSkip(handle_, index, kZdbSkipPrevious)) {
      ids.push_back(GetLong(handle_, kId));
    }
    return ids;
  }
  // The Ids met walking handle_ in group order from its first record; `visit` runs on each record
  // as the walk stands on it, and what it writes may change what the walk meets next.
  std::vector<DWORD> WalkByGroup(const std::function<void(DWORD id)>& visit) {
    std::vector<DWORD> seen;
    for (WORD status = ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipFirst); status == kZdbOk;
         status = ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext)) {
      seen.push_back(GetLong(handle_, kId));
      visit(seen.back());
    }
    return seen;
  }
  // Finds a record whose long key equals value; the key length is the 4 bytes of a DWORD.
  WORD FindLong(ZELDB* cursor, DWORD index, DWORD value) {
    return ZDBRecordFind(cursor, index, &value, kZdbFindEqual, sizeof value);
  }

  ZELDB* handle_ = nullptr;
};

TEST_P(EngineCursorTest, SkipsInIndexOrderWithEqualKeysInPositionOrder) {
  AddSixPeople();
  EXPECT_EQ(WalkIds(handle_, kPeopleById), (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(WalkIds(handle_, kPeopleByGroup), (std::vector<DWORD>{2, 4, 6, 1, 3, 5}));
  EXPECT_EQ(WalkIds(handle_, kPeopleByName), (std::vector<DWORD>{2, 4, 6, 3, 5, 1}));
  // Index 0 walks in record-position order, which here is the order the records were added.
  EXPECT_EQ(WalkIds(handle_, 0), (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));  // record-position order
  // Going backwards also reverses the records with equal keys: 5, 3, 1 in group 2, then 6, 4, 2.
  EXPECT_EQ(WalkBackwards(kPeopleByGroup), (std::vector<DWORD>{5, 3, 1, 6, 4, 2}));
  EXPECT_EQ(WalkBackwards(kPeopleByName), (std::vector<DWORD>{1, 5, 3, 6, 4, 2}));
}

TEST_P(EngineCursorTest, FailedSkipLeavesCursorPastTheEnd) {
  AddSixPeople();
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipLast), kZdbOk);
  // A failed skip leaves the cursor past the end: no position, nothing to read or update. Skipping
  // on keeps failing, and stepping back lands on the last record.
  EXPECT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipNext), kZdbEndOfTable);
  EXPECT_EQ(ZDBRecordGet(handle_), 0u);
  EXPECT_EQ(ZDBRecordRead(handle_), kZdbNoCurrentRecord);
  EXPECT_EQ(ZDBRecordUpdate(handle_), kZdbNoCurrentRecord);
  EXPECT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipNext), kZdbEndOfTable);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipPrevious), kZdbOk);  // back onto the last
  EXPECT_EQ(GetLong(handle_, kId), 6u);
}

TEST_P(EngineCursorTest, FindStandsOnFirstMatchAndFailedFindDoesNotMove) {
  AddSixPeople();
  // Stands on id 1, the first of group 2 (ids 1, 3, 5) in position order.
  ASSERT_EQ(FindLong(handle_, kPeopleByGroup, 2), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 1u);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 3u);
  const DWORD position = ZDBRecordGet(handle_);
  // A find for a group that does not exist fails, keeps the cursor on id 3, and the next skip goes
  // on to 5.
  EXPECT_EQ(FindLong(handle_, kPeopleByGroup, 7), kZdbKeyNotFound);
  EXPECT_EQ(ZDBRecordGet(handle_), position);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 5u);

  // The key length is the whole text field, 261 bytes, the buffer size checked in
  // FieldInfoAndTableSelection.
  char name[261] = "cherry";
  ASSERT_EQ(ZDBRecordFind(handle_, kPeopleByName, name, kZdbFindEqual, sizeof name), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 6u);
}

TEST_P(EngineCursorTest, FindChecksIndexAndKeyLength) {
  AddSixPeople();
  DWORD id = 1;
  // Each call breaks one rule and is refused: another table's index, an index out of range, index
  // 0 (position order has no key), a 2-byte key for a long, find mode 2, a null key, and skip mode
  // 5.
  EXPECT_EQ(ZDBRecordFind(handle_, test::kNotesByOwner, &id, kZdbFindEqual, 4), kZdbBadIndex);  // another table's
  EXPECT_EQ(ZDBRecordFind(handle_, 99, &id, kZdbFindEqual, 4), kZdbBadIndex);
  EXPECT_EQ(ZDBRecordFind(handle_, 0, &id, kZdbFindEqual, 4), kZdbBadIndex);
  EXPECT_EQ(ZDBRecordFind(handle_, kPeopleById, &id, kZdbFindEqual, 2), kZdbBadArgument);
  EXPECT_EQ(ZDBRecordFind(handle_, kPeopleById, &id, 2, 4), kZdbBadArgument);
  EXPECT_EQ(ZDBRecordFind(handle_, kPeopleById, nullptr, kZdbFindEqual, 4), kZdbBadArgument);
  EXPECT_EQ(ZDBRecordSkip(handle_, kPeopleById, 5), kZdbBadArgument);
}

TEST_P(EngineCursorTest, DeletedRecordKeepsTheCursorsPlace) {
  AddSixPeople();
  ZELDB* other = nullptr;
  ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &other), kZdbOk);
  // Both cursors stand on id 3 in group order (2, 4, 6, 1, 3, 5).
  ASSERT_EQ(FindLong(handle_, kPeopleById, 3), kZdbOk);
  ASSERT_EQ(FindLong(other, kPeopleById, 3), kZdbOk);
  // The record is deleted through handle_. Both cursors then see it as deleted, and the other
  // cursor can neither update nor delete it.
  ASSERT_EQ(ZDBRecordDelete(handle_), kZdbOk);
  EXPECT_EQ(ZDBRecordRead(handle_), kZdbRecordDeleted);
  EXPECT_EQ(ZDBRecordRead(other), kZdbRecordDeleted);
  EXPECT_EQ(ZDBRecordUpdate(other), kZdbRecordDeleted);
  EXPECT_EQ(ZDBRecordDelete(other), kZdbRecordDeleted);
  // Skipping from the deleted record goes on from its old place in group order: next is 5, and
  // previous, on the other cursor, is 1.
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 5u);
  ASSERT_EQ(ZDBRecordSkip(other, kPeopleByGroup, kZdbSkipPrevious), kZdbOk);
  EXPECT_EQ(GetLong(other, kId), 1u);
  SchmCloseTable(other);
}

TEST_P(EngineCursorTest, CursorsShareWritesButNotPlacesOrBuffers) {
  AddSixPeople();
  ZELDB* other = nullptr;
  // The table is opened by its number instead of its name.
  ASSERT_EQ(SchmOpenTable(handle_, ZdbTableNumber(1), 0, &other), kZdbOk);
  EXPECT_STREQ(other->lpszTableName, "People");
  ASSERT_EQ(FindLong(handle_, kPeopleById, 2), kZdbOk);
  ASSERT_EQ(FindLong(other, kPeopleById, 2), kZdbOk);
  test::SetText(handle_, kName, "renamed");
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  // The other cursor keeps the name it read until it reads again, but a write made through either
  // cursor is seen by both.
  EXPECT_EQ(test::GetText(other, kName), "apple");  // its buffers hold what it read
  ASSERT_EQ(ZDBRecordRead(other), kZdbOk);
  EXPECT_EQ(test::GetText(other, kName), "renamed");
  // The other cursor moves on to 3 while handle_ stays on 2.
  ASSERT_EQ(ZDBRecordSkip(other, kPeopleById, kZdbSkipNext), kZdbOk);
  EXPECT_EQ(GetLong(other, kId), 3u);
  EXPECT_EQ(GetLong(handle_, kId), 2u);
  SchmCloseTable(other);
}

TEST_P(EngineCursorTest, ReadUnderALockSeesOtherCursorsWrites) {
  AddSixPeople();
  ZELDB* other = nullptr;
  ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &other), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(FindLong(handle_, kPeopleById, 4), kZdbOk);
  ASSERT_EQ(FindLong(other, kPeopleById, 4), kZdbOk);
  test::SetText(other, kName, "changed");
  ASSERT_EQ(ZDBRecordUpdate(other), kZdbOk);
  // This unwritten change to handle_'s buffer is replaced by the read below.
  test::SetText(handle_, kName, "scribbled");
  ASSERT_EQ(ZDBRecordRead(handle_), kZdbOk);
  EXPECT_EQ(test::GetText(handle_, kName), "changed");
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  SchmCloseTable(other);
}

TEST_P(EngineCursorTest, WalksUnderALockSeeWritesMadeOnTheWay) {
  AddSixPeople();  // group order: 2, 4, 6 | 1, 3, 5
  ZELDB* other = nullptr;
  ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &other), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  std::vector<DWORD> seen = WalkByGroup([&](DWORD id) {
    // Id 7 goes into group 1 and comes after 6 in position order, so the walk meets 7 right after
    // 6.
    if (id == 4) {  // a record added ahead, after 6
      ASSERT_EQ(test::AddPerson(other, 7, 1, "late"), kZdbOk);
    }
    if (id == 7) {  // a record ahead deleted: 3, after 1
      ASSERT_EQ(FindLong(other, kPeopleById, 3), kZdbOk);
      ASSERT_EQ(ZDBRecordDelete(other), kZdbOk);
    }
  });
  EXPECT_EQ(seen, (std::vector<DWORD>{2, 4, 6, 7, 1, 5}));
  // A walk that starts with a find goes on past the records with the key.
  ASSERT_EQ(FindLong(handle_, kPeopleByGroup, 1), kZdbOk);
  seen.clear();
  do {
    seen.push_back(GetLong(handle_, kId));
  } while (ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext) == kZdbOk);
  EXPECT_EQ(seen, (std::vector<DWORD>{2, 4, 6, 7, 1, 5}));
  // A walk begun under the lock goes on correctly after it.
  ASSERT_EQ(FindLong(handle_, kPeopleByGroup, 1), kZdbOk);
  // The walk stands on 4 when the lock is released, and id 8 is added afterwards. From 4 the walk
  // goes on through 6, 7 and the new 8, then 1 and 5 of group 2.
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(other, 8, 1, "after the lock"), kZdbOk);
  seen.clear();
  while (ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext) == kZdbOk) seen.push_back(GetLong(handle_, kId));
  EXPECT_EQ(seen, (std::vector<DWORD>{6, 7, 8, 1, 5}));
  SchmCloseTable(other);
}

TEST_P(EngineCursorTest, AWalkThatDeletesTheRecordsItStandsOnGoesOnInOrder) {
  AddSixPeople();  // group order: 2, 4, 6 | 1, 3, 5
  ZELDB* other = nullptr;
  ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &other), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  const std::vector<DWORD> seen = WalkByGroup([&](DWORD id) {
    // Ids 2, 4 and 6 are deleted while the walk stands on them, and the walk still goes on to the
    // next record in group order.
    if (id % 2 == 0) ASSERT_EQ(ZDBRecordDelete(handle_), kZdbOk);
    // Another cursor's write between a delete and the next step is seen too.
    if (id == 4) ASSERT_EQ(test::AddPerson(other, 7, 1, "late"), kZdbOk);
  });
  EXPECT_EQ(seen, (std::vector<DWORD>{2, 4, 6, 7, 1, 3, 5}));
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  // Only the odd ids are left; 7 is odd and was added during the walk.
  EXPECT_EQ(test::WalkIds(handle_, kPeopleById), (std::vector<DWORD>{1, 3, 5, 7}));
  SchmCloseTable(other);
}

TEST_P(EngineCursorTest, UpdateMovesThePlaceWithTheKey) {
  AddSixPeople();
  // The cursor stands on id 2, which is then moved from group 1 to group 2.
  ASSERT_EQ(FindLong(handle_, kPeopleById, 2), kZdbOk);  // group 1, first in group order
  test::SetLong(handle_, kGroup, 2);
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  // Group order is now 4, 6 | 1, 2, 3, 5: equal keys in position order.
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 3u);
  // The first step back lands on 2 itself in its new place, the second on 1, and the third goes
  // back into group 1, to 6.
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipPrevious), kZdbOk);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipPrevious), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 1u);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipPrevious), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 6u);
}

// A rewrite that keeps every key may leave the key columns alone; one that changes a key, or that
// follows another cursor's write, writes every field from the buffers as before.
TEST_P(EngineCursorTest, RewritesWriteEveryChangedFieldWhetherOrNotTheKeysChange) {
  // The score is copied out with memcpy because the field buffer need not be aligned for a WORD.
  auto score = [](ZELDB* cursor) {
    WORD value;
    std::memcpy(&value, test::Field(cursor, test::kScore)->lpBuffer, sizeof value);
    return value;
  };
  auto set_score = [](ZELDB* cursor, WORD value) {
    std::memcpy(test::Field(cursor, test::kScore)->lpBuffer, &value, sizeof value);
  };
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "under a lock" : "without a lock");
    while (ZDBRecordSkip(handle_, kPeopleById, kZdbSkipFirst) == kZdbOk) ASSERT_EQ(ZDBRecordDelete(handle_), kZdbOk);
    AddSixPeople();
    ZELDB* other = nullptr;
    ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &other), kZdbOk);
    if (locked) ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);

    // The keys kept: the score is written, the record stays where it was in every index.
    ASSERT_EQ(FindLong(handle_, kPeopleById, 2), kZdbOk);
    set_score(handle_, 7);
    ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
    set_score(handle_, 8);  // twice in a row, from the keys just written
    ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
    ASSERT_EQ(FindLong(other, kPeopleById, 2), kZdbOk);
    EXPECT_EQ(score(other), 8);
    // A rewrite that keeps the keys leaves the record in the same place in every index.
    EXPECT_EQ(WalkIds(other, kPeopleByGroup), (std::vector<DWORD>{2, 4, 6, 1, 3, 5}));
    EXPECT_EQ(WalkIds(other, kPeopleByName), (std::vector<DWORD>{2, 4, 6, 3, 5, 1}));

    // A key and the score changed together.
    ASSERT_EQ(FindLong(handle_, kPeopleById, 4), kZdbOk);
    test::SetLong(handle_, kGroup, 2);
    set_score(handle_, 9);
    ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
    // Id 4 is now in group 2, after 3 in position order.
    EXPECT_EQ(WalkIds(other, kPeopleByGroup), (std::vector<DWORD>{2, 6, 1, 3, 4, 5}));
    ASSERT_EQ(FindLong(other, kPeopleById, 4), kZdbOk);
    EXPECT_EQ(score(other), 9);

    // Another cursor moved the record to another group after this one read it: this cursor's
    // rewrite writes its buffers whole, the group it read included.
    ASSERT_EQ(FindLong(handle_, kPeopleById, 6), kZdbOk);
    ASSERT_EQ(FindLong(other, kPeopleById, 6), kZdbOk);
    test::SetLong(other, kGroup, 2);
    ASSERT_EQ(ZDBRecordUpdate(other), kZdbOk);
    set_score(handle_, 10);
    ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
    ASSERT_EQ(FindLong(other, kPeopleById, 6), kZdbOk);
    // The group handle_ read, 1, was written back, and with it the record's place in group 1.
    EXPECT_EQ(GetLong(other, kGroup), 1u);
    EXPECT_EQ(score(other), 10);
    EXPECT_EQ(WalkIds(other, kPeopleByGroup), (std::vector<DWORD>{2, 6, 1, 3, 4, 5}));

    if (locked) ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
    SchmCloseTable(other);
  }
}

TEST_P(EngineCursorTest, UniqueKeyRefusesDuplicatesAndWritesNothing) {
  AddSixPeople();
  // The duplicate id 3 is refused and the record count stays at 6.
  EXPECT_EQ(test::AddPerson(handle_, 3, 9, "again"), kZdbDuplicateKey);
  EXPECT_EQ(ZDBTblRecordCount(handle_), 6u);
  ASSERT_EQ(FindLong(handle_, kPeopleById, 4), kZdbOk);
  test::SetLong(handle_, kId, 5);
  // A rewrite that would give id 5 twice is refused. The read that follows shows id 4 was kept.
  EXPECT_EQ(ZDBRecordUpdate(handle_), kZdbDuplicateKey);
  ASSERT_EQ(ZDBRecordRead(handle_), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 4u);
  // Duplicates are fine on a class 2 key.
  EXPECT_EQ(test::AddPerson(handle_, 7, 1, "apple"), kZdbOk);
}

TEST_P(EngineCursorTest, PositionsIdentifyRecordsAndAreNotReused) {
  AddSixPeople();
  ASSERT_EQ(FindLong(handle_, kPeopleById, 6), kZdbOk);
  const DWORD sixth = ZDBRecordGet(handle_);
  ASSERT_EQ(FindLong(handle_, kPeopleById, 2), kZdbOk);
  const DWORD second = ZDBRecordGet(handle_);
  // A position found earlier makes its record current again.
  ASSERT_EQ(ZDBRecordSet(handle_, sixth), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 6u);
  ASSERT_EQ(ZDBRecordDelete(handle_), kZdbOk);
  // A deleted record's position can no longer be set, and a new record gets a different position.
  EXPECT_EQ(ZDBRecordSet(handle_, sixth), kZdbKeyNotFound);
  ASSERT_EQ(test::AddPerson(handle_, 8, 1, "new"), kZdbOk);
  EXPECT_NE(ZDBRecordGet(handle_), sixth);
  // No record has position 0.
  EXPECT_EQ(ZDBRecordSet(handle_, 0), kZdbKeyNotFound);
  ASSERT_EQ(ZDBRecordSet(handle_, second), kZdbOk);
  // A set makes the record current for skips in any index.
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleByName, kZdbSkipNext), kZdbOk);
  // From id 2 (apple), the next record in name order is id 4 (banana).
  EXPECT_EQ(GetLong(handle_, kId), 4u);  // apple -> banana
}

TEST_P(EngineCursorTest, BuffersHoldEveryTypeAndTextIsCut) {
  const std::string long_text(300, 'x');
  // The name buffer is first set through SetText and then filled with 'y' to its full size,
  // leaving no terminator.
  test::SetLong(handle_, kId, 1);
  test::SetText(handle_, kName, "");
  tagSCHMFLDINFO* name = test::Field(handle_, kName);
  std::memset(name->lpBuffer, 'y', name->dwBufSize);  // no terminator at all
  WORD score = 65535;
  std::memcpy(test::Field(handle_, test::kScore)->lpBuffer, &score, 2);
  float ratio = 2.5f;
  std::memcpy(test::Field(handle_, test::kRatio)->lpBuffer, &ratio, 4);
  test::Field(handle_, test::kFlag)->lpBuffer[0] = 2;
  tagSCHMFLDINFO* data = test::Field(handle_, test::kData);
  std::memcpy(data->lpBuffer, "abcdef", 6);
  // Only the first 3 of the 6 bytes copied are marked as data.
  data->dwDataLen = 3;
  std::memcpy(test::Field(handle_, test::kGuid)->lpBuffer, "0123456789abcdef", 16);
  ASSERT_EQ(ZDBRecordAdd(handle_), kZdbOk);

  // The id and data buffers are cleared before reading, so what the checks find must come from the
  // store.
  test::SetLong(handle_, kId, 0);
  std::memset(data->lpBuffer, 0, 16);
  ASSERT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipFirst), kZdbOk);
  EXPECT_EQ(test::GetText(handle_, kName), std::string(260, 'y'));  // the last byte stays the terminator
  EXPECT_EQ(name->lpBuffer[260], 0);
  std::memcpy(&score, test::Field(handle_, test::kScore)->lpBuffer, 2);
  EXPECT_EQ(score, 65535);
  std::memcpy(&ratio, test::Field(handle_, test::kRatio)->lpBuffer, 4);
  EXPECT_EQ(ratio, 2.5f);
  EXPECT_EQ(test::Field(handle_, test::kFlag)->lpBuffer[0], 2);
  EXPECT_EQ(data->dwDataLen, 3u);
  // The fourth byte is 0 after the read, so only the 3 bytes marked as data were stored.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data->lpBuffer), 4), std::string("abc\0", 4));
  EXPECT_EQ(std::memcmp(test::Field(handle_, test::kGuid)->lpBuffer, "0123456789abcdef", 16), 0);
}

TEST_P(EngineCursorTest, LongKeysOrderAsUnsignedNumbers) {
  // With a signed comparison 0x80000000 would sort before 5; the expected order puts it after.
  ASSERT_EQ(test::AddPerson(handle_, 0x80000000u, 0, "big"), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 5, 0, "small"), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 0xFFFFFFFEu, 0, "biggest"), kZdbOk);
  EXPECT_EQ(WalkIds(handle_, kPeopleById), (std::vector<DWORD>{5, 0x80000000u, 0xFFFFFFFEu}));
}

// Texts are 8-bit: every byte comes back as written, and text keys order by their bytes on every
// backend, whatever the server's collation.
TEST_P(EngineCursorTest, TextKeepsEveryByteAndTextKeysOrderByTheirBytes) {
  // The names mix upper and lower case, bytes above 0x7F, and a text with quotes, brackets,
  // semicolons and dashes.
  const std::string names[] = {"caf\xe9", "Zeta", "apple", "Apple", "apple pie", "'); DROP TABLE zt_1; --", "\x7f\x80\xff"};
  DWORD id = 1;
  for (const std::string& name : names) ASSERT_EQ(test::AddPerson(handle_, id++, 0, name), kZdbOk);
  std::vector<std::string> ordered;
  for (WORD status = ZDBRecordSkip(handle_, kPeopleByName, kZdbSkipFirst); status == kZdbOk;
       status = ZDBRecordSkip(handle_, kPeopleByName, kZdbSkipNext)) {
    ordered.push_back(test::GetText(handle_, kName));
  }
  // Byte order: the quote (0x27) comes before the capitals, the capitals before the lower case,
  // and "apple" before "apple pie".
  EXPECT_EQ(ordered, (std::vector<std::string>{"'); DROP TABLE zt_1; --", "Apple", "Zeta", "apple", "apple pie",
                                               "caf\xe9", "\x7f\x80\xff"}));
  char key[261] = "caf\xe9";
  ASSERT_EQ(ZDBRecordFind(handle_, kPeopleByName, key, kZdbFindEqual, sizeof key), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 1u);
  std::strcpy(key, "'); DROP TABLE zt_1; --");
  ASSERT_EQ(ZDBRecordFind(handle_, kPeopleByName, key, kZdbFindEqual, sizeof key), kZdbOk);
  EXPECT_EQ(GetLong(handle_, kId), 6u);
  EXPECT_EQ(ZDBTblRecordCount(handle_), 7u);
}

// Each call hands out the next id, and a written id at or above the counter moves it. The trace is
// 1, 2; after 100 comes 101; 50 leaves it at 102; a rewrite keeping 50 gives 103; 300 gives 301;
// keeping 300 gives 302.
TEST_P(EngineCursorTest, UniqueIdsStartAtOneAndMovePastWrittenIds) {
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1u);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 2u);
  ASSERT_EQ(test::AddPerson(handle_, 100, 0, "hundred"), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 101u);
  ASSERT_EQ(test::AddPerson(handle_, 50, 0, "fifty"), kZdbOk);  // smaller: the counter stays
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 102u);
  // A rewrite that keeps its id leaves the counter; one that gives a larger id moves it past.
  ASSERT_EQ(FindLong(handle_, kPeopleById, 50), kZdbOk);
  test::SetText(handle_, kName, "half a hundred");
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 103u);
  test::SetLong(handle_, kId, 300);
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 301u);
  test::SetText(handle_, kName, "three hundred");  // keeps the id it was just given
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 302u);
  // Each table counts for itself.
  ASSERT_EQ(SchmSetCurrentTbl(handle_, "Notes", 0), kZdbOk);
  // Notes has its own counter.
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1u);
}

// Many ids under one lock, ids written among them and ids of a caller transaction rolled back: what
// the store hands out next, in this handle and in another after the lock, follows on without a gap.
TEST_P(EngineCursorTest, UniqueIdsTakenUnderALockFollowOnExactly) {
  // Under the lock, ids 1 to 100, then 111 after id 110 is written and 1001 after 1000.
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  for (DWORD expected = 1; expected <= 100; ++expected) ASSERT_EQ(ZDBUniqueIDGet(handle_), expected);
  ASSERT_EQ(test::AddPerson(handle_, 110, 0, "a little ahead"), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 111u);
  ASSERT_EQ(test::AddPerson(handle_, 1000, 0, "far ahead"), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1001u);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1002u);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1003u);
  // Ending the transaction with 0 rolls it back. The ids 1002 and 1003 taken inside it are handed
  // out again, 1002 first.
  ASSERT_EQ(ZDBTransactionEnd(handle_, 0), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1002u);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);

  ZELDB* other = ZDBInit(0, location_.Path().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(SchmSetCurrentTbl(other, "People", 0), kZdbOk);
  // Another handle, opened after the lock is released, goes on at 1003.
  EXPECT_EQ(ZDBUniqueIDGet(other), 1003u);
  ZDBDone(other);
}

// Ids written under a lock, with none taken in between: the counter ends past the largest one kept,
// not past one that a rolled-back caller transaction wrote.
TEST_P(EngineCursorTest, IdsWrittenUnderALockMoveTheCounterPastTheLargestKept) {
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 500, 0, "five hundred"), kZdbOk);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  // Id 900 is rolled back. Of the kept ids 500, 700 and 600 the largest is 700, so the next id is
  // 701.
  ASSERT_EQ(test::AddPerson(handle_, 900, 0, "rolled back"), kZdbOk);
  ASSERT_EQ(ZDBTransactionEnd(handle_, 0), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 700, 0, "seven hundred"), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 600, 0, "six hundred"), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);

  ZELDB* other = ZDBInit(0, location_.Path().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(SchmSetCurrentTbl(other, "People", 0), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(other), 701u);
  ZDBDone(other);
}

TEST_P(EngineCursorTest, ExhaustedCounterTakesTheLowestFreeId) {
  ASSERT_EQ(test::AddPerson(handle_, 1, 0, "one"), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 2, 0, "two"), kZdbOk);
  // Once id 0xFFFFFFFE is written, the counter cannot move past it, so the lowest free id is
  // handed out instead: 3, then 4 after 3 is written.
  ASSERT_EQ(test::AddPerson(handle_, 0xFFFFFFFEu, 0, "top"), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 3u);  // never 0xFFFFFFFF, never an id in use
  ASSERT_EQ(test::AddPerson(handle_, 3, 0, "three"), kZdbOk);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 4u);
}

TEST_P(EngineCursorTest, TableWithoutKeysWalksInPositionOrder) {
  // Plain has no indexes, so its default index is 0, and field 0 is written as a long.
  ASSERT_EQ(SchmSetCurrentTbl(handle_, "Plain", 0), kZdbOk);
  EXPECT_EQ(handle_->wDefaultIndex, 0);
  EXPECT_EQ(handle_->dwNumIndexes, 0u);
  for (DWORD value : {30u, 10u, 20u}) {
    test::SetLong(handle_, 0, value);
    ASSERT_EQ(ZDBRecordAdd(handle_), kZdbOk);
  }
  std::vector<DWORD> values;
  for (WORD status = ZDBRecordSkip(handle_, 0, kZdbSkipFirst); status == kZdbOk;
       status = ZDBRecordSkip(handle_, 0, kZdbSkipNext)) {
    values.push_back(GetLong(handle_, 0));
  }
  // Without keys, the records are walked in the order they were added, not by value.
  EXPECT_EQ(values, (std::vector<DWORD>{30, 10, 20}));
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 1u);
  // An index of another table is refused here too.
  EXPECT_EQ(ZDBRecordSkip(handle_, kPeopleById, kZdbSkipFirst), kZdbBadIndex);
}

TEST_P(EngineCursorTest, FieldInfoAndTableSelection) {
  tagSCHMFLDREC record;
  ASSERT_EQ(SchmGetFieldInfo(handle_, kName, &record, kSchmFieldRecordSize), kZdbOk);
  EXPECT_STREQ(record.lpszName, "Name");
  EXPECT_EQ(record.lpField->dwBufSize, 261u);
  EXPECT_EQ(record.lpField->bType, kZdbTypeText);
  EXPECT_EQ(record.lpField->dwIndex, kPeopleByName);
  // Field 8 is out of range, and 32 is not the size of a field record. Both calls are refused.
  EXPECT_EQ(SchmGetFieldInfo(handle_, 8, &record, kSchmFieldRecordSize), kZdbBadArgument);
  EXPECT_EQ(record.lpField, nullptr);  // a failed call leaves an empty record
  EXPECT_EQ(SchmGetFieldInfo(handle_, 0, &record, 32), kZdbBadArgument);

  // Table names must match exactly, including case. Table number 7 and a null name are refused.
  EXPECT_EQ(SchmSetCurrentTbl(handle_, "people", 0), kZdbNoTable);  // names match exactly
  EXPECT_EQ(SchmSetCurrentTbl(handle_, ZdbTableNumber(7), 0), kZdbNoTable);
  EXPECT_EQ(SchmSetCurrentTbl(handle_, nullptr, 0), kZdbNoTable);
  // Table number 2 is Notes, which brings its own default index.
  ASSERT_EQ(SchmSetCurrentTbl(handle_, ZdbTableNumber(2), 0), kZdbOk);
  EXPECT_STREQ(handle_->lpszTableName, "Notes");
  EXPECT_EQ(handle_->wDefaultIndex, test::kNotesByOwner);
  ZELDB* cursor = reinterpret_cast<ZELDB*>(0x1);
  // A failed open leaves the output pointer as it was. The pointer 0x1 only marks that nothing was
  // written and is never used.
  EXPECT_EQ(SchmOpenTable(handle_, "Missing", 0, &cursor), kZdbNoTable);
  EXPECT_EQ(cursor, reinterpret_cast<ZELDB*>(0x1));
}

TEST_P(EngineCursorTest, NullAndClosedHandlesReportStatus) {
  EXPECT_EQ(ZDBRecordSkip(nullptr, 1, kZdbSkipFirst), kZdbInvalidHandle);
  EXPECT_EQ(ZDBFileLock(nullptr), kZdbInvalidHandle);
  EXPECT_EQ(ZDBRecordGet(nullptr), 0u);
  EXPECT_EQ(ZDBUniqueIDGet(nullptr), kZdbNoUniqueId);
  EXPECT_EQ(ZDBTblRecordCount(nullptr), 0u);
  ZELDB* cursor = nullptr;
  ASSERT_EQ(SchmOpenTable(handle_, "People", 0, &cursor), kZdbOk);
  // A cursor opened from the store cannot close the store; ZDBDone takes only the handle from
  // ZDBInit.
  EXPECT_EQ(ZDBDone(cursor), kZdbBadArgument);  // only the store's own handle closes it
  ASSERT_EQ(ZDBDone(handle_), kZdbOk);
  handle_ = nullptr;
  // After the store is closed, its cursors report an invalid handle, and SchmCloseTable is still
  // called on this one.
  EXPECT_EQ(ZDBRecordSkip(cursor, 1, kZdbSkipFirst), kZdbInvalidHandle);
  EXPECT_EQ(ZDBRecordAdd(cursor), kZdbInvalidHandle);
  SchmCloseTable(cursor);
}

// Creates every test once per backend, named by test::BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, EngineCursorTest, test::AllBackends(), test::BackendName);

}  // namespace

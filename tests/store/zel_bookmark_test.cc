// CZelBookmark: finding a remembered record again by its key and position.
#include "store/store_fixture.h"
#include "tavobj/zel_bookmark.h"

namespace {

// Bookmarks work on the cache's recordsets, which bind no members: the key field's buffer is
// what Goto seeks.
class BookmarkTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    people_ = db_.GetRecordset("People");
    ASSERT_NE(people_, nullptr);
    id_ = people_->GetFieldInfo("Id");
    group_ = people_->GetFieldInfo("Group");
    // Group order: 4 (group 1) | 1, 2, 3 (group 5) | 5 (group 6)
    const DWORD groups[] = {5, 5, 5, 1, 6};
    for (DWORD id = 1; id <= 5; ++id) Add(id, groups[id - 1]);
    people_->SelectIndex(test::kPeopleByGroup);
  }
  void TearDown() override { db_.ReleaseRecordset(people_); }
  void Add(DWORD id, DWORD group) {
    people_->AddNew();
    id_.SetValue(id);
    group_.SetValue(group);
    ASSERT_EQ(people_->Update(), 1);
  }
  // Stands on `id` in group order.
  void StandOn(DWORD id) {
    for (people_->MoveFirst(); !people_->IsEOF(); people_->MoveNext()) {
      if (CurrentId() == id) return;
    }
    FAIL() << "no record " << id;
  }
  DWORD CurrentId() {
    EXPECT_EQ(people_->Edit(), 1);
    return id_.AsDWord();
  }

  CZelRecordset* people_ = nullptr;
  CZelFieldInfo id_;
  CZelFieldInfo group_;
};

TEST_P(BookmarkTest, GotoFindsTheRecordAmongEqualKeys) {
  StandOn(2);
  CZelBookmark bookmark(people_, "Group");
  people_->MoveLast();
  people_->SelectIndex(test::kPeopleByName);  // Goto selects the key field's index again
  EXPECT_EQ(bookmark.Goto(), 1);
  EXPECT_EQ(people_->GetIndex(), test::kPeopleByGroup);
  EXPECT_EQ(CurrentId(), 2u);
  EXPECT_EQ(bookmark.Goto(), 0);  // the saved key is gone: a second Goto needs a new Set
  bookmark.Set(people_, "Group");
  EXPECT_EQ(bookmark.Goto(), 1);
}

TEST_P(BookmarkTest, DeletedRecordStopsAtTheNextKey) {
  StandOn(3);
  CZelBookmark bookmark(people_, "Group");
  ASSERT_EQ(people_->Delete(), 1);
  EXPECT_EQ(bookmark.Goto(), 0);
  EXPECT_EQ(CurrentId(), 5u);  // the first record of another group
}

TEST_P(BookmarkTest, DeletedRecordAtTheEndOfItsKeysRunsOffTheTable) {
  Add(6, 6);
  StandOn(6);
  CZelBookmark bookmark(people_, "Group");
  ASSERT_EQ(people_->Delete(), 1);
  EXPECT_EQ(bookmark.Goto(), 1);
}

TEST_P(BookmarkTest, KeyThatNoRecordHasLeavesTheCursorWhereItWas) {
  StandOn(4);
  CZelBookmark bookmark(people_, "Group");
  ASSERT_EQ(people_->Delete(), 1);
  StandOn(1);
  const DWORD position = people_->GetAbsolutePosition();
  EXPECT_EQ(bookmark.Goto(), 1);
  EXPECT_EQ(people_->GetAbsolutePosition(), position);
}

TEST_P(BookmarkTest, BookmarkWithoutASavedKeyFindsNothing) {
  CZelBookmark unset;
  EXPECT_EQ(unset.Goto(), 0);
  CZelBookmark no_field(people_, "NoSuchField");
  EXPECT_EQ(no_field.Goto(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BookmarkTest, test::AllBackends(), test::BackendName);

}  // namespace

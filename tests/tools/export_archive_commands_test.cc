// tavctl export and tavctl archive, run as the administrator runs them, on both kinds of store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "tavobj/engine/status.h"
#include "tavobj/network_obj.h"
#include "tavobj/policy_obj.h"

namespace {

class ExportArchiveCommandsTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    application_ = bench::StoreApplication(&database_, "Editor", test::DataFile("exe/app32.exe").c_str());
    config_ = bench::BuildConfiguration("Sales", 4, 2, *application_, "first");
    config_->AddRecipient(new CNetworkObj("everyone", nullptr));
    auto* policy = new CPolicyObj("Wallpaper", nullptr);
    policy->SetValue("plain.bmp");
    config_->AddPolicy(policy);
    config_->Append(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
  }
  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  // The report of the configuration `which` that tavctl writes into a file.
  std::string Exported(const std::string& which, int* code) {
    const std::string out = root_.File("report-" + which + ".txt");
    test::RunTavctl({"export", "--store", StorePath(), which, out}, code);
    return test::TempDir::ReadFile(out);
  }

  std::unique_ptr<CApplicationObj> application_;
  std::unique_ptr<CConfigurationObj> config_;
};

TEST_P(ExportArchiveCommandsTest, ExportWritesTheReportOfAConfigurationNamedByIdOrName) {
  CMemFile expected;
  auto restored = std::make_unique<CConfigurationObj>();
  restored->Restore(&database_, config_->GetId());
  restored->Export(expected, 0);

  int code = -1;
  EXPECT_EQ(Exported(std::to_string(config_->GetId()), &code), test::ReportText(expected));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Exported("sALES", &code), test::ReportText(expected));
  EXPECT_EQ(code, 0);
  std::vector<std::string> lines = test::RunTavctl({"export", "--store", StorePath(), "Sales"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "Begin Configuration: Sales\r"));

  lines = test::RunTavctl({"export", "--store", StorePath(), "Nobody"}, &code, true);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(test::HasLine(lines, "tavctl export: no configuration with the Id or name 'Nobody'"));
  test::RunTavctl({"export", "--store", StorePath(), "99999"}, &code);
  EXPECT_EQ(code, 1);
  test::RunTavctl({"export", "--store", StorePath()}, &code);
  EXPECT_EQ(code, 2);
}

TEST_P(ExportArchiveCommandsTest, AnArchivedConfigurationComesBackAsANewOneOfTheSameStore) {
  int code = -1;
  const std::string report = Exported("Sales", &code);
  const std::string archive = root_.File("sales.arc");
  test::RunTavctl({"archive", "save", "--store", StorePath(), "Sales", archive}, &code);
  ASSERT_EQ(code, 0);

  // Its name is taken while the configuration is stored.
  std::vector<std::string> lines = test::RunTavctl({"archive", "load", "--store", StorePath(), archive}, &code, true);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(test::HasLine(lines, "tavctl archive: the store holds a configuration named Sales already"));

  // Renamed, the stored one leaves the name free: the archived one comes back whole beside it,
  // under a new Id and a new GUID (its own names the stored one), its items linked to the pool's
  // targets.
  config_->SetName("Sales 1997");
  config_->Save(&database_);
  ASSERT_EQ(database_.GetLastError(), kZdbOk);
  lines = test::RunTavctl({"archive", "load", "--store", StorePath(), archive}, &code, true);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("appended configuration Sales as id ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0], "appended configuration Sales as id " + std::to_string(config_->GetId()));
  EXPECT_EQ(Exported("Sales", &code), report);
  CConfigurationObj loaded;
  loaded.Restore(&database_, static_cast<DWORD>(std::stoul(lines[0].substr(lines[0].rfind(' ') + 1))));
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_NE(loaded.GetZelOid(), config_->GetZelOid());
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, config_->GetZelOid()), "Sales 1997");

  // A damaged archive is refused with its reason, and the store is left as it was.
  const std::string damaged = root_.WriteFile("damaged.arc", test::TempDir::ReadFile(archive).substr(0, 100));
  lines = test::RunTavctl({"archive", "load", "--store", StorePath(), damaged}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("the archive ends before the configuration does"), std::string::npos) << lines[0];
  // A store that is not there is not made for the archive.
  const std::string no_store = root_.File("none.tav");
  test::RunTavctl({"archive", "load", "--store", no_store, archive}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(::access(no_store.c_str(), F_OK), -1);
  test::RunTavctl({"archive", "save", "--store", StorePath()}, &code);
  EXPECT_EQ(code, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportArchiveCommandsTest, test::AllBackends(), test::BackendName);

}  // namespace

// tavctl policy apply and revert on a real store, as an administrator runs them: the registry comes
// back as it was, dry runs change nothing, and mistakes are told apart from failures.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "support/sample_policies.h"

namespace {

using Registry = test::PolicyHives;

class PolicyCommandTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);  // the child's registry is the test's
    test::SeedSampleRegistry();
    test::SamplePolicyConfiguration()->Append(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
  }
  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  std::vector<std::string> Policy(const std::string& action, bool dry_run, int* code) {
    std::vector<std::string> args = {"policy", action, "--store", StorePath(), "policies"};
    if (dry_run) args.push_back("--dry-run");
    return test::RunTavctl(args, code, true);
  }
};

TEST_P(PolicyCommandTest, ApplyThenRevertLeavesTheRegistryAsItWasAndDryRunsTouchNothing) {
  const Registry before;
  int code = -1;
  std::vector<std::string> lines = Policy("apply", true, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(
      lines, "would set HKEY_CURRENT_USER\\Software\\Tav Policies\\Existing [Mode] REG_SZ (replaces a REG_DWORD value)"));
  EXPECT_EQ(Registry(), before);

  lines = Policy("revert", false, &code);  // nothing applied yet: no journal
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Registry(), before);

  lines = Policy("apply", false, &code);
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "set HKEY_CURRENT_USER\\Software\\Tav Policies\\New [Count] REG_DWORD (new value)"));
  const Registry applied;
  EXPECT_NE(applied, before);

  lines = Policy("revert", true, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "would remove key HKEY_CURRENT_USER\\Software\\Tav Policies\\New\\Deeper"));
  EXPECT_EQ(Registry(), applied);

  lines = Policy("revert", false, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Registry(), before);
}

TEST_P(PolicyCommandTest, UsageErrorsAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::string store = StorePath();
  for (const Case& c : {Case{{"policy"}, 2}, Case{{"policy", "apply", "--store", store}, 2},
                        Case{{"policy", "undo", "--store", store, "policies"}, 2},
                        Case{{"policy", "apply", "--store", store, "no such configuration"}, 1},
                        Case{{"policy", "apply", "--store", root_.File("missing.tav"), "policies"}, 1}}) {
    SCOPED_TRACE(c.args.back());
    int code = -1;
    test::RunTavctl(c.args, &code, true);
    EXPECT_EQ(code, c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PolicyCommandTest, test::AllBackends(), test::BackendName);

}  // namespace

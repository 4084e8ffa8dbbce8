// Test program: applies the sample policies (support/sample_policies.h) with their journal and
// stops for good at a given step, so that the test can kill it there.
//   policy_journal_child ROOT STEP PHASE
// ROOT is the platform root. The child prints "stopped" and waits to be killed when the policy
// numbered STEP (from 1) reaches PHASE: "journaled" (its prior state is in the journal, its value
// not yet written) or "done" (written). It prints "finished" when it was never stopped.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "platform/settings.h"
#include "support/sample_policies.h"

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  platform::Settings::SetRoot(argv[1]);
  const long stop_at = std::strtol(argv[2], nullptr, 10);
  const delivery::PolicyChange::Phase phase =
      std::strcmp(argv[3], "journaled") == 0 ? delivery::PolicyChange::kJournaled : delivery::PolicyChange::kDone;
  std::unique_ptr<CConfigurationObj> config = test::SamplePolicyConfiguration();
  long step = 0;
  std::string error;
  delivery::ApplyPolicies(config.get(), delivery::PolicyJournalPath(*config), false,
                          [&](const delivery::PolicyChange& change) {
                            if (change.phase == delivery::PolicyChange::kJournaled) ++step;
                            if (step == stop_at && change.phase == phase) {
                              std::printf("stopped\n");
                              std::fflush(stdout);
                              for (;;) pause();
                            }
                          },
                          &error);
  std::printf("finished %s\n", error.c_str());
  return 0;
}

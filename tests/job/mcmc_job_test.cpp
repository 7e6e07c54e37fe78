// The Metropolis chain as a job runs it: its option checks and what its samples
// leave in the statistics files.
#include <map>

#include "job_fixture.h"

namespace tav::testing_job {
namespace {

struct McmcOptionsCase {
  const char* name;
  const char* total;
  const char* burnIn;
  const char* samples;
  const char* message;
};

class McmcOptions : public JobTest, public ::testing::WithParamInterface<McmcOptionsCase> {};

// The blocks are compared in reals: 101 blocks hold 100 of burn-in and 1000
// samples (equality), but not 1001 samples.
TEST_P(McmcOptions, CheckedBeforeTheChainRuns) {
  const McmcOptionsCase& c = GetParam();
  Load(SmallTable());
  Set("prior", "BlockCode");
  Set("totalTransitions", c.total);
  Set("burnInTransitions", c.burnIn);
  Set("totalInSample", c.samples);
  EXPECT_EQ(Go(), c.message);
}

const char* kInvalid = "Invalid MCMC Options";
const char* kTooShort = "Total transitions must exceed burnin transitions by total sample";
INSTANTIATE_TEST_SUITE_P(Cases, McmcOptions,
                         testing::Values(McmcOptionsCase{"BurnInSign", "10", "-1", "1000", kInvalid},
                                         McmcOptionsCase{"BurnInEmpty", "10", "", "1000", kInvalid},
                                         McmcOptionsCase{"TotalNotWhole", "1.5", "0", "1000", kInvalid},
                                         McmcOptionsCase{"SampleLetters", "10", "0", "x", kInvalid},
                                         McmcOptionsCase{"InvalidBeforeTooShort", "1", "5", "abc", kInvalid},
                                         McmcOptionsCase{"FractionOfABlockShort", "101", "100", "1001", kTooShort},
                                         McmcOptionsCase{"BurnInAloneTooLong", "5", "5", "1", kTooShort},
                                         McmcOptionsCase{"FractionOfABlockFits", "2", "1", "1000", ""}),
                         [](const ::testing::TestParamInfo<McmcOptionsCase>& info) { return info.param.name; });

// Each sample's offspring lines describe that sample's pedigree alone: they
// are rebuilt from the parents of the same sample in the complete-pedigree
// file. The files hold the samples and then the optimal estimate.
TEST_F(JobTest, McmcOffspringOfEachSampleFollowItsOwnPedigree) {
  Load(SmallTable());
  Set("prior", "BlockCode");
  Set("totalTransitions", "4");
  Set("burnInTransitions", "0");
  Set("totalInSample", "32");  // a sample every 125 transitions
  Set("offspring", "true");
  ASSERT_EQ(Go(), "");
  const std::vector<std::string> com = ReadTextFileLines("JOBNAME_COM.txt");
  const std::vector<std::string> off = ReadTextFileLines("JOBNAME_OFF.txt");
  const int n = 6;
  ASSERT_EQ(com.size(), 33u * 2 * n);
  size_t at = 0;
  std::map<std::string, int> pedigrees;
  for (size_t sample = 0; sample < 33; ++sample) {
    std::map<std::string, std::vector<std::string>> offspring;  // parent id -> child ids, record order
    std::string pedigree;
    for (int i = 1; i <= n; ++i) {
      const std::string child = IntToStr(10 + i);
      for (int k = 0; k < 2; ++k) {
        const std::string& parent = com[sample * 2 * n + 2 * (i - 1) + k];
        pedigree += parent + " ";
        if (parent != "0") offspring[parent].push_back(child);
      }
    }
    pedigrees[pedigree] += 1;
    for (int j = 1; j <= n; ++j) {
      const std::vector<std::string>& want = offspring[IntToStr(10 + j)];
      ASSERT_LT(at, off.size());
      ASSERT_EQ(off[at++], IntToStr(static_cast<int>(want.size()))) << "sample " << sample << " individual " << j;
      for (const std::string& id : want) {
        ASSERT_LT(at, off.size());
        EXPECT_EQ(off[at++], id) << "sample " << sample << " individual " << j;
      }
    }
  }
  EXPECT_EQ(at, off.size());
  EXPECT_GT(pedigrees.size(), 1u);  // the chain moved, so stale lists would show
}

}  // namespace
}  // namespace tav::testing_job

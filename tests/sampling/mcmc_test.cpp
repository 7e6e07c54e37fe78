// The Metropolis chain: proposals, acceptance, sample schedules, energies.
#include "sampling/mcmc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/sampling/mcmc_test_helpers.h"

namespace tav::mcmc_testing {
namespace {

// The estimate is a callback that captures its answer by value, so the settings stay valid after
// this call returns. When it answers true, a run hands out one more pedigree after the scheduled
// samples, the best one found; tests with the default therefore expect samples + 1 pedigrees.
MCMCSettings Options(ModelType model, PriorType prior, int32_t total, int32_t burnIn, int32_t samples,
                     bool optimal = true) {
  MCMCSettings s;
  s.model = model;
  s.prior = prior;
  s.totalBlocks = total;
  s.burnInBlocks = burnIn;
  s.sampleCount = samples;
  s.optimalBlockEstimate = [optimal] { return optimal; };
  return s;
}

// What a run handed out: each recorded pedigree and score, and the progress texts.
struct RunLog {
  // Pedigrees and scores grow together, so index k in both belongs to the same sample.
  std::vector<PedigreeType> pedigrees;
  std::vector<double> scores;
  std::vector<std::string> events;  // "R" per recorded pedigree, progress texts between
  MCMCResult result;
};

// The generator is taken by reference so that a test can inspect its seed after the run. Both
// callbacks append to the same event list, which keeps the order of samples relative to progress
// texts.
RunLog RunChain(const RandomProblem& p, const MCMCSettings& s, UniformGenerator& g) {
  RunLog log;
  log.result = RunPedigreeMCMC(
      p.lists, p.genotypes, p.frequencies, s, g,
      [&log](const PedigreeType& pedigree, double score) {
        log.pedigrees.push_back(pedigree);
        log.scores.push_back(score);
        log.events.push_back("R");
      },
      [&log](const std::string& text) { log.events.push_back(text); });
  return log;
}

// Hand-made lists over a small genotype table (the genotypes matter only to MDL).
RandomProblem HandMade(std::vector<std::vector<TestEntry>> lists) {
  // The random problem supplies the genotypes and frequencies for the right number of individuals;
  // its candidate lists are then replaced, from slot 1 on.
  RandomProblem p = MakeRandomProblem(static_cast<int32_t>(lists.size()), 1, 2, 1);
  for (size_t i = 0; i < lists.size(); ++i) p.lists[i + 1] = MakeLikList(lists[i]);
  return p;
}

const TestEntry kFounder{0, 0, 0, 0, 0};

TEST(AcceptanceProbability, OneForADecreaseAndTwoToTheMinusIncreaseOtherwise) {
  struct Case {
    // An increase of 3 bits gives 2^-3 = 0.125, and one of 5000 underflows to exactly 0. Equal
    // energies count as no increase and give 1.
    double current, proposed, want;
  } cases[] = {{10, 9.999, 1}, {5000, 0, 1}, {3, 3, 1}, {3, 4, 0.5}, {0, 3, 0.125}, {0, 5000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptanceProbability(c.current, c.proposed), c.want) << c.current << " -> " << c.proposed;
  }
}

// The shortcut for draws far above the probability decides as the
// probability does, including draws just around it and at the ends.
TEST(MoveIsTaken, DecidesAsTheProbabilityDoes) {
  UniformGenerator g{99};
  for (int k = 0; k < 200000; ++k) {
    // Every fourth increase ranges from -10 to about 1990, past the point where the probability
    // becomes 0. The others stay between -1 and 39, where small probabilities still matter.
    const double increase = k % 4 == 0 ? 2000 * g.Draw() - 10 : 40 * g.Draw() - 1;
    const double p = AcceptanceProbability(0, increase);
    // The rule is that a draw equal to the probability is taken, so p and its two neighbouring
    // doubles test the boundary. A draw of 0 is taken even when p is 0.
    const double draws[] = {g.Draw(), p, std::nextafter(p, 0.0), std::nextafter(p, 1.0), 2 * p, 0.0};
    for (double r : draws) {
      ASSERT_EQ(MoveIsTaken(0, increase, r), !(r > p)) << increase << " " << r;
      // Adding 1e4 rounds the increase, so the expected decision is computed from the same rounded
      // energies and not from p.
      ASSERT_EQ(MoveIsTaken(1e4, 1e4 + increase, r), !(r > AcceptanceProbability(1e4, 1e4 + increase)));
    }
  }
}

TEST(SampleSpacing, TransitionsBetweenSamples) {
  struct Case {
    int32_t total, burnIn, samples;
    // Intervals are in blocks of 1000 transitions. One block is exact and gives 1000, while 0.001
    // and 9.9 blocks have no exact binary form and are expected one transition later than the
    // nominal 1 and 9900.
    int64_t want;
  } cases[] = {{10, 0, 10000, 2}, {10000, 100, 1000, 9901}, {1000, 0, 1000, 1000}, {1, 0, 1, 1000}};
  for (const Case& c : cases) {
    const double interval = (static_cast<double>(c.total) - c.burnIn) / c.samples;
    EXPECT_EQ(SampleSpacing(interval), c.want) << c.total << " " << c.burnIn << " " << c.samples;
    // Together these two checks require the spacing to be the smallest transition count at which a
    // sample is due.
    EXPECT_TRUE(SampleIsDue(c.want, interval));
    EXPECT_FALSE(c.want > 1 && SampleIsDue(c.want - 1, interval));
  }
}

TEST(ProposeMove, NeverTheCurrentEntryNorASingleEntryIndividual) {
  // Slot 0 is unused. Individuals 1 and 3 have a single entry, which leaves only 2, with three
  // entries, and 4, with two, to be moved.
  const IntegerArray m{0, 1, 3, 1, 2};
  const IntegerArray cur{0, 1, 2, 1, 1};
  UniformGenerator g;
  std::vector<std::vector<int>> seen(5, std::vector<int>(4, 0));
  for (int k = 0; k < 4000; ++k) {
    const ProposedMove move = ProposeMove(cur, m, 4, g);
    ASSERT_TRUE(move.individual == 2 || move.individual == 4);
    ASSERT_NE(move.entry, cur[move.individual]);
    ASSERT_GE(move.entry, 1);
    ASSERT_LE(move.entry, m[move.individual]);
    seen[move.individual][move.entry] += 1;
  }
  EXPECT_NEAR(seen[4][2], 2000, 150);  // each movable individual half the time
  EXPECT_NEAR(seen[2][1], 1000, 120);  // each other entry equally often
  EXPECT_NEAR(seen[2][3], 1000, 120);
}

// Two records per block at spacing 2 from the first transition: 10 extra blocks.
TEST(RunPedigreeMCMC, SpacingJustAboveOneThousandthRunsExtraBlocks) {
  const RandomProblem p = MakeRandomProblem(8, 2, 3, 9);
  UniformGenerator g;
  const RunLog log = RunChain(p, Options(ModelType::MDL, PriorType::BlockCode, 10, 0, 10000), g);
  // 10000 samples at 2 transitions each take 20000 transitions, which is 20 blocks; the sample
  // count prevails over the 10 blocks asked for. The extra pedigree in sampleCount is the best
  // one.
  EXPECT_EQ(log.result.recordedSamples, 10000);
  EXPECT_EQ(log.result.blocks, 20);
  EXPECT_EQ(log.result.transitions, 20000);
  EXPECT_EQ(log.result.sampleCount, 10001);
  EXPECT_EQ(log.pedigrees.size(), 10001u);
}

// Every list has one entry: nothing to draw, the one pedigree at every sample.
TEST(RunPedigreeMCMC, DesignedScheduleWithoutAnyMove) {
  const RandomProblem p = HandMade({{kFounder}, {{1, 0, -2, 1, 3}}, {{1, 2, -4, 2, 5}}});
  UniformGenerator g;
  const RunLog log = RunChain(p, Options(ModelType::MDL, PriorType::BlockCode, 10000, 100, 1000), g);
  EXPECT_EQ(g.seed, 0u);
  EXPECT_FALSE(log.result.movePossible);
  EXPECT_EQ(log.result.transitions, 0);
  // The schedule runs on although no transition is made: 100 burn-in blocks plus 1000 samples at
  // 9901 transitions, or 9901 blocks, make 10001.
  EXPECT_EQ(log.result.blocks, 10001);
  EXPECT_EQ(log.result.recordedSamples, 1000);
  EXPECT_EQ(log.result.sampleCount, 1001);
  ASSERT_EQ(log.pedigrees.size(), 1001u);
  const PedigreeType only{{}, {0, 0}, {1, 0}, {1, 2}};
  for (size_t k = 0; k < log.pedigrees.size(); ++k) {
    ASSERT_EQ(log.pedigrees[k], only) << "sample " << k;
    ASSERT_EQ(log.scores[k], log.result.bestEnergy);
  }
  EXPECT_EQ(log.events.front(), "0%");
  EXPECT_EQ(log.events.back(), "100%");
}

// A blank follows each text, the last included, so the expected strings must end in one too.
std::string Joined(const std::vector<std::string>& events) {
  std::string s;
  for (const std::string& e : events) s += e + " ";
  return s;
}

// With an exact interval of one block a sample falls at every block's end;
// burn-in blocks record nothing. Progress follows each block (10 blocks < 100).
TEST(RunPedigreeMCMC, ExactIntervalAndBurnIn) {
  const RandomProblem p = MakeRandomProblem(8, 2, 3, 4);
  struct Case {
    int32_t burnIn, samples;
    bool optimal;
    const char* events;
  } cases[] = {
      {0, 10, true, "0% R 1% R 2% R 3% R 4% R 5% R 6% R 7% R 8% R 9% R 10% R 100% "},
      {5, 5, false, "0% 1% 2% 3% 4% 5% R 6% R 7% R 8% R 9% R 10% 100% "},
  };
  for (const Case& c : cases) {
    UniformGenerator g;
    const RunLog log = RunChain(p, Options(ModelType::MDL, PriorType::Uniform, 10, c.burnIn, c.samples, c.optimal), g);
    EXPECT_EQ(Joined(log.events), c.events);
    EXPECT_EQ(log.result.transitions, 10000);
  }
}

TEST(RunPedigreeMCMC, ProgressShowsOnePercentStepsAndStopsAtOneHundred) {
  const RandomProblem p = HandMade({{kFounder}});
  UniformGenerator g;
  const RunLog log = RunChain(p, Options(ModelType::MDL, PriorType::Uniform, 250, 0, 1, false), g);
  ASSERT_EQ(log.events.size(), 1u + 125u + 1u + 1u);  // 0%, a tick per 2 blocks, one sample, 100%
  EXPECT_EQ(log.events[1], "1%");
  EXPECT_EQ(log.events[100], "100%");
  // The only sample falls at the end of block 250 and so precedes that block's tick, the 125th,
  // which lands at index 126. The closing 100% follows at index 127.
  EXPECT_EQ(log.events[125], "R");
  EXPECT_EQ(log.events[126], "100%");
}

TEST(RunPedigreeMCMC, ADecreaseIsAlwaysAcceptedAndTheBestKept) {
  // Only individual 1 can move. It starts at its first entry with energy 100, and the first
  // proposal must lead to the entry with energy 0.
  const RandomProblem p = HandMade({{{0, 0, -100, 0, 0}, {2, 0, 0, 0, 0}}, {kFounder}});
  for (uint32_t seed : {0u, 1u, 99u, 123456u}) {
    UniformGenerator g{seed};
    const RunLog log = RunChain(p, Options(ModelType::Likelihood, PriorType::Uniform, 1, 0, 1), g);
    EXPECT_EQ(log.result.acceptedTransitions, 1);  // the way back costs 100 bits
    EXPECT_EQ(log.result.bestEnergy, 0.0);
    // One scheduled sample and then the best pedigree, so index 1 is the best.
    ASSERT_EQ(log.pedigrees.size(), 2u);
    EXPECT_EQ(log.pedigrees[1][1], (ParentPair{2, 0}));
    EXPECT_EQ(log.scores[0], 0.0);
  }
}

TEST(RunPedigreeMCMC, AOneBitIncreaseIsAcceptedHalfTheTime) {
  // Stationary 2/3 at the better entry: accepted 2/3 * 1/2 + 1/3 * 1 = 2/3 of moves.
  const RandomProblem p = HandMade({{kFounder, {2, 0, -1, 0, 0}}, {kFounder}});
  UniformGenerator g;
  const RunLog log = RunChain(p, Options(ModelType::Likelihood, PriorType::Uniform, 100, 0, 1), g);
  EXPECT_NEAR(static_cast<double>(log.result.acceptedTransitions) / log.result.transitions, 2.0 / 3, 0.01);
}

TEST(RunPedigreeMCMC, AnEqualEnergyDoesNotReplaceTheBest) {
  // Both entries cost 5 bits and the edge code adds 0, so all 1000 proposals are accepted. The
  // best must still be the starting entry, as only a strictly lower energy replaces it.
  const RandomProblem p = HandMade({{{0, 0, -5, 0, 0}, {2, 0, -5, 0, 0}}, {kFounder}});
  UniformGenerator g;
  const RunLog log = RunChain(p, Options(ModelType::Likelihood, PriorType::EdgeCode, 1, 0, 1), g);
  EXPECT_EQ(log.result.acceptedTransitions, 1000);
  EXPECT_EQ(log.pedigrees.back()[1], (ParentPair{0, 0}));
  EXPECT_EQ(log.scores.back(), 5.0);
}

// Turns a recorded pedigree back into entry indices by finding each parent pair in its list,
// skipping the placeholder. The pair must be present: otherwise the index is one past the end and
// unusable for lookups.
IntegerArray EntriesOf(const LikListList& lists, const PedigreeType& pedigree) {
  IntegerArray cur(lists.size(), 0);
  for (size_t i = 1; i < lists.size(); ++i) {
    const auto& pairs = lists[i].pairs;
    cur[i] = static_cast<int32_t>(std::find(pairs.begin() + 1, pairs.end(), pedigree[i]) - pairs.begin());
  }
  return cur;
}

// The energy of a state from scratch, for the model and prior of s.
double ClosedFormEnergy(const RandomProblem& p, const MCMCSettings& s, const IntegerArray& cur) {
  // Energies are in bits, lower being better, so log likelihoods are subtracted while code lengths
  // are added. The uniform prior contributes nothing.
  const ClosedForms f = RecomputeCodeLengths(p.lists, cur, p.genotypes, p.frequencies);
  double edges = 0;
  double likelihood = 0;
  for (size_t i = 1; i < p.lists.size(); ++i) {
    edges += p.lists[i].logChoices[cur[i]];
    likelihood -= p.lists[i].logLik[cur[i]];
  }
  double e = s.model == ModelType::MDL ? f.allele + f.transmission : likelihood;
  if (s.prior == PriorType::EdgeCode) e += edges;
  if (s.prior == PriorType::BlockCode) e += f.block;
  return e;
}

TEST(RunPedigreeMCMC, EveryScoreIsTheEnergyOfItsPedigreeAndRunsRepeat) {
  const RandomProblem p = MakeRandomProblem(12, 3, 4, 31);
  const std::pair<ModelType, PriorType> combinations[] = {{ModelType::Likelihood, PriorType::BlockCode},
                                                          {ModelType::MDL, PriorType::Uniform},
                                                          {ModelType::MDL, PriorType::EdgeCode},
                                                          {ModelType::MDL, PriorType::BlockCode}};
  for (const auto& [model, prior] : combinations) {
    const MCMCSettings s = Options(model, prior, 20, 2, 50);
    UniformGenerator g;
    const RunLog log = RunChain(p, s, g);
    ASSERT_EQ(log.pedigrees.size(), 51u);
    for (size_t k = 0; k < log.pedigrees.size(); ++k) {
      const IntegerArray cur = EntriesOf(p.lists, log.pedigrees[k]);
      ASSERT_NEAR(log.scores[k], ClosedFormEnergy(p, s, cur), 1e-7) << "sample " << k;
    }
    // The best covers every state the chain visited, not just those sampled, so it may lie below
    // all scheduled scores.
    EXPECT_LE(log.result.bestEnergy, *std::min_element(log.scores.begin(), log.scores.end()));
    // Requires both accepted and refused moves, so that the score checks above cover a chain that
    // really chose.
    EXPECT_GT(log.result.acceptedTransitions, 0);
    EXPECT_LT(log.result.acceptedTransitions, log.result.transitions);
    // A new generator starts from the same default seed. Equal final seeds show that the repeat
    // also consumed the same number of draws.
    UniformGenerator again;
    const RunLog repeat = RunChain(p, s, again);
    EXPECT_EQ(repeat.scores, log.scores);
    EXPECT_EQ(repeat.pedigrees, log.pedigrees);
    EXPECT_EQ(again.seed, g.seed);
  }
}

// Lists too large for the nearer caches: the chain then reads the next
// transitions' data ahead of time, which must not change what it computes.
// (On these random lists the Block Code prior refuses every move; the run
// still reads ahead through the link counts.)
TEST(RunPedigreeMCMC, LargeListsScoreAsTheirClosedForms) {
  const RandomProblem p = MakeRandomProblem(20000, 2, 3, 77);
  for (PriorType prior : {PriorType::Uniform, PriorType::BlockCode}) {
    // 20 blocks after burn-in for 4 samples put a sample every 5 blocks; with the best pedigree
    // that makes 5.
    const MCMCSettings s = Options(ModelType::MDL, prior, 30, 10, 4);
    UniformGenerator g;
    const RunLog log = RunChain(p, s, g);
    ASSERT_EQ(log.pedigrees.size(), 5u);
    for (size_t k = 0; k < log.pedigrees.size(); ++k) {
      ASSERT_NEAR(log.scores[k], ClosedFormEnergy(p, s, EntriesOf(p.lists, log.pedigrees[k])), 1e-6) << "sample " << k;
    }
    if (prior == PriorType::Uniform) {
      EXPECT_GT(log.result.acceptedTransitions, 0);
    }
  }
}

}  // namespace
}  // namespace tav::mcmc_testing

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <span>

#include "core/errors.h"
#include "core/files.h"
#include "core/generator.h"
#include "sampling/sampling.h"

namespace tav {
namespace {

std::string FileText(const std::string& path) { return ReadWholeFile(path); }

// Runs each test in a fresh folder of its own.
class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("tavolin-sampling-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 public:
  static void CreateFiles(const TraceObj& trace) {
    const StringArray codes = StatisticCodes(trace.statistics);
    for (int c = 1; c <= Count(codes); ++c)
      TextFileWriter(trace.jobName + "_" + codes[c] + ".txt", TextFileWriter::Mode::Truncate).Close();
  }

 protected:
  std::filesystem::path old_, dir_;
};

PedigreeType Pedigree(const std::vector<ParentPair>& pairs) {
  PedigreeType p(1);
  p.insert(p.end(), pairs.begin(), pairs.end());
  return p;
}

// n + 1 entries, each an empty list (length 1), as BuildInversePedigree
// expects them.
void PrepareOffspringLists(InversePedigreeType& offspring, int n) {
  offspring.resize(static_cast<size_t>(n) + 1);
  for (auto& list : offspring) list.resize(1);
}

InversePedigreeType Offspring(const PedigreeType& p) {
  InversePedigreeType o;
  PrepareOffspringLists(o, Count(p));
  BuildInversePedigree(p, o);
  return o;
}

// Random pedigrees of n individuals whose parents are any of the `span`
// records before them (a parent may repeat); `cycle` makes record 1 a child
// of record n as well.
PedigreeType RandomPedigree(int n, int span, bool cycle, uint32_t seed) {
  UniformGenerator g{seed};
  PedigreeType p = NewArray<PedigreeType>(n);
  auto pick = [&](int i) {
    const int lo = std::max(1, i - span);
    return i == 1 || g.Draw() < 0.2 ? 0 : lo + static_cast<int>(g.Draw() * (i - lo));
  };
  for (int i = 1; i <= n; ++i) p[i] = ParentPair{pick(i), pick(i)};
  if (cycle) p[1].parent1 = n;
  return p;
}

// The flat lists hold what the per-individual lists hold.
void ExpectSameLists(const InversePedigreeType& o, const FlatOffspring& flat) {
  ASSERT_EQ(flat.Rows(), o.size());
  for (size_t x = 0; x < o.size(); ++x) {
    const std::span<const int32_t> children = flat.Of(x);
    EXPECT_EQ(IntegerArray(o[x].begin() + 1, o[x].end()), IntegerArray(children.begin(), children.end())) << x;
  }
}

FlatOffspring Flat(const PedigreeType& p) {
  FlatOffspring flat;
  BuildFlatOffspring(p.data(), Count(p), flat);
  return flat;
}

// The descendants of x (itself excluded) by a plain walk over the
// per-individual lists, generation by generation: the reference the counts
// are checked against.
int GenerationWalk(const InversePedigreeType& o, int x) {
  std::set<int32_t> reached{x};
  std::vector<int32_t> generation{x};
  while (!generation.empty()) {
    std::vector<int32_t> next;
    for (const int32_t parent : generation) {
      const IntegerArray& children = o[static_cast<size_t>(parent)];
      for (size_t c = 1; c < children.size(); ++c)
        if (reached.insert(children[c]).second) next.push_back(children[c]);
    }
    generation.swap(next);
  }
  return static_cast<int>(reached.size()) - 1;
}

TEST(BuildInversePedigree, AscendingOnceEachAndSkipsUnknownParents) {
  const PedigreeType p = Pedigree({{0, 0}, {1, -1}, {1, 1}, {2, 1}});
  const InversePedigreeType o = Offspring(p);
  EXPECT_EQ(o[1], (IntegerArray{0, 2, 3, 4}));
  EXPECT_EQ(o[2], (IntegerArray{0, 4}));
  EXPECT_EQ(o[3], (IntegerArray{0}));
  ExpectSameLists(o, Flat(p));
  // Rebuilt into the arrays of a larger pedigree.
  FlatOffspring flat = Flat(RandomPedigree(50, 10, false, 3));
  BuildFlatOffspring(p.data(), Count(p), flat);
  ExpectSameLists(o, flat);
}

TEST(Descendants, InbreedingCountedOnceAndCyclesEnd) {
  // 1 -> 2, 3; 2 -> 4; 3 -> 4 (4 has parents 2 and 3); 4 -> 5
  const PedigreeType p = Pedigree({{0, 0}, {1, 0}, {1, 0}, {2, 3}, {4, 0}});
  IntegerArray counts(4, 0);
  CountDescendants(Flat(p), IntegerArray{0, 1, 4, 5}, counts);
  EXPECT_EQ(counts, (IntegerArray{0, 4, 1, 0}));
  EXPECT_EQ(GenerationWalk(Offspring(p), 1), 4);
  // A cycle: 1 parent of 2, 2 parent of 1, 2 parent of 3.
  const PedigreeType cyc = Pedigree({{2, 0}, {1, 0}, {2, 0}});
  IntegerArray c2(3, 0);
  CountDescendants(Flat(cyc), IntegerArray{0, 1, 2}, c2);
  EXPECT_EQ(c2, (IntegerArray{0, 2, 2}));  // 2 and 3, 1 and 3; itself excluded
  EXPECT_EQ(GenerationWalk(Offspring(cyc), 1), 2);
}

TEST(Descendants, AllListedMatchTheGenerationWalk) {
  // Wide and deep pedigrees across several blocks, listed in a shuffled
  // order, and a cyclic one that every count must still survive.
  const struct {
    int n, span;
    bool cycle;
  } cases[] = {{3000, 3000, false}, {2600, 40, false}, {1500, 60, true}, {70, 5, false}};
  for (const auto& c : cases) {
    const PedigreeType p = RandomPedigree(c.n, c.span, c.cycle, 17u + c.n);
    const InversePedigreeType o = Offspring(p);
    const FlatOffspring flat = Flat(p);
    ExpectSameLists(o, flat);
    IntegerArray listed = NewArray<IntegerArray>(c.n);
    for (int j = 1; j <= c.n; ++j) listed[j] = 1 + (j * 7919) % c.n;
    IntegerArray counts(listed.size(), -1), threaded(listed.size(), -1);
    CountDescendants(flat, listed, counts);
    CountDescendants(flat, listed, threaded, 3);  // the walks shared by three threads
    ASSERT_EQ(counts, threaded) << "n " << c.n;
    for (int j = 1; j <= c.n; j += 1 + c.n / 40)
      ASSERT_EQ(counts[j], GenerationWalk(o, listed[j])) << "n " << c.n << " individual " << listed[j];
    // One listed individual is walked: the same counts for every one.
    for (int j = 1; j <= c.n; ++j) {
      IntegerArray one(2, 0);
      CountDescendants(flat, IntegerArray{0, listed[j]}, one);
      ASSERT_EQ(counts[j], one[1]) << "n " << c.n << " individual " << listed[j];
    }
  }
}

TEST(Distance, ParentMismatchCases) {
  EXPECT_EQ(ParentMismatch(3, 0, 0, 3), 0);
  EXPECT_EQ(ParentMismatch(3, 4, 5, 6), 2);
  EXPECT_EQ(ParentMismatch(3, 4, 3, 6), 1);
  EXPECT_EQ(ParentMismatch(0, 0, 0, 5), 1);
  EXPECT_EQ(ParentMismatch(0, 5, 0, 7), 1);
  EXPECT_EQ(ParentMismatch(5, 7, 7, 5), 0);
  EXPECT_EQ(PedigreeDistance(Pedigree({{0, 0}, {3, 4}}), Pedigree({{0, 5}, {5, 6}})), 3);
}

TEST(StatisticCodes, FixedOrderOfTheSelected) {
  StatisticFlags s;
  EXPECT_EQ(StatisticCodes(s), (StringArray{"", "COM", "SCO"}));
  s = StatisticFlags{true, true, true, true, true, true, true};
  EXPECT_EQ(StatisticCodes(s), (StringArray{"", "FIT", "DES", "OFF", "PAR", "DIS", "COM", "SCO"}));
  s = StatisticFlags{false, false, false, false, false, false, false};
  EXPECT_EQ(Count(StatisticCodes(s)), 0);
}

TraceObj WorkedTrace() {
  TraceObj trace;
  trace.jobName = "W";
  trace.statistics = StatisticFlags{true, true, true, true, true, true, true};
  trace.outputList = {0, 1, 2};
  trace.referencePedigree = Pedigree({{0, 0}, {1, 0}, {0, 0}});
  return trace;
}

DemographicObj WorkedIds() {
  DemographicObj d;
  d.ids = {0, 101, 102, 103};
  return d;
}

TEST_F(InFolder, WorkedExampleOfTheFiles) {
  TraceObj trace = WorkedTrace();
  CreateFiles(trace);
  const DemographicObj d = WorkedIds();
  const PedigreeType p = Pedigree({{0, 0}, {1, 0}, {1, 2}});
  RecordSampleStatistics(trace, p, d, -12.5);
  WriteStatisticsFiles(trace, d);
  EXPECT_EQ(FileText("W_FIT.txt"), "2\r\n1\r\n");
  EXPECT_EQ(FileText("W_DES.txt"), "2\r\n1\r\n");
  EXPECT_EQ(FileText("W_OFF.txt"), "2\r\n102\r\n103\r\n1\r\n103\r\n");
  EXPECT_EQ(FileText("W_COM.txt"), "0\r\n0\r\n101\r\n0\r\n101\r\n102\r\n");
  EXPECT_EQ(FileText("W_DIS.txt"), "2\r\n");  // (1, 2) against (0, 0)
  EXPECT_EQ(FileText("W_SCO.txt"), "-12.5\r\n");
  EXPECT_EQ(FileText("W_PAR.txt"), "");
}

// A pedigree whose COM lines fill many blocks of the formatter, with IDs of
// every width and sign: the lines of one integer each.
TEST_F(InFolder, LargePedigreeLinesAreOneIntegerEach) {
  const int n = 5000;
  TraceObj trace;
  trace.jobName = "W";
  trace.statistics.completePedigree = true;
  CreateFiles(trace);
  DemographicObj d;
  d.ids.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) d.ids[i] = i % 3 == 0 ? -2147483647 + i : i % 3 == 1 ? i * 429496 : i;
  PedigreeType p = NewArray<PedigreeType>(n);
  std::string want;
  for (int i = 1; i <= n; ++i) {
    p[i] = ParentPair{(i * 7) % n + 1, i % 5 == 0 ? 0 : (i * 13) % n + 1};
    for (const int32_t parent : {p[i].parent1, p[i].parent2})
      want += std::to_string(parent == 0 ? 0 : d.ids[parent]) + "\r\n";
  }
  RecordSampleStatistics(trace, p, d, 0);
  WriteStatisticsFiles(trace, d);
  EXPECT_EQ(FileText("W_COM.txt"), want);
}

TEST_F(InFolder, EmptyOutputListAndFounderPedigree) {
  TraceObj trace = WorkedTrace();
  trace.outputList = {0};
  CreateFiles(trace);
  const PedigreeType p = Pedigree({{0, 0}, {0, 0}, {0, 0}});
  RecordSampleStatistics(trace, p, WorkedIds(), 0);
  WriteStatisticsFiles(trace, WorkedIds());
  EXPECT_EQ(FileText("W_FIT.txt"), "");
  EXPECT_EQ(FileText("W_OFF.txt"), "");
  EXPECT_EQ(FileText("W_COM.txt"), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(FileText("W_SCO.txt"), "0\r\n");
}

// Flush points: the files grow only at the samples where the buffer is written.
TEST_F(InFolder, FlushPoints) {
  struct Case {
    int bufferSize;
    std::vector<int> flushedAfter;  // samples after which SCO grows
  };
  for (const Case& c :
       {Case{3, {3, 4, 5, 6, 7, 8, 9, 10}}, Case{0, {}}, Case{-2, {}}, Case{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}) {
    TraceObj trace = WorkedTrace();
    trace.bufferSize = c.bufferSize;
    CreateFiles(trace);
    const PedigreeType p = Pedigree({{0, 0}, {1, 0}, {1, 2}});
    std::vector<int> grew;
    size_t size = 0;
    for (int s = 1; s <= 10; ++s) {
      RecordSampleStatistics(trace, p, WorkedIds(), s);
      const size_t now = FileText("W_SCO.txt").size();
      if (now != size) grew.push_back(s);
      size = now;
    }
    EXPECT_EQ(grew, c.flushedAfter) << c.bufferSize;
    WriteStatisticsFiles(trace, WorkedIds());
    EXPECT_EQ(FileText("W_SCO.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n") << c.bufferSize;
    EXPECT_EQ(FileText("W_COM.txt").size(), 10 * std::string("0\r\n0\r\n101\r\n0\r\n101\r\n102\r\n").size());
  }
}

TEST_F(InFolder, NothingRecordedTouchesNoFile) {
  TraceObj trace = WorkedTrace();
  WriteStatisticsFiles(trace, WorkedIds());  // the files do not even exist
  EXPECT_FALSE(std::filesystem::exists("W_COM.txt"));
  trace.recordedCount = 1;
  EXPECT_THROW(WriteStatisticsFiles(trace, WorkedIds()), EInOutError);
}

// A write that fails part-way through a flush (a full device) ends with the
// file error naming the file; the field is still refreshed for the opened file.
TEST_F(InFolder, FailedWriteStillRefreshesTheDirectoryField) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TraceObj trace = WorkedTrace();
  trace.statistics = StatisticFlags{false, false, false, false, false, false, true};
  std::filesystem::create_symlink("/dev/full", "W_SCO.txt");
  int refreshed = 0;
  trace.filesWritten = [&] { ++refreshed; };
  const PedigreeType p = Pedigree({{0, 0}, {1, 0}, {1, 2}});
  RecordSampleStatistics(trace, p, WorkedIds(), 1);
  try {
    WriteStatisticsFiles(trace, WorkedIds());
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("W_SCO.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// A random acyclic pedigree, some listed individuals twice and in no
// particular order: the counts written are those of the walks over the
// sampler's offspring lists, sample after sample, and the buffer keeps the
// capacity it was given.
TEST_F(InFolder, EveryFileTheSameOnAnyNumberOfThreads) {
  // Buffers of 1 and 3 samples are counted all files together, one of 11
  // file by file; every sample differs, so a sample out of order shows.
  const int n = 400;
  for (const int samples : {1, 3, 11}) {
    std::string first;
    for (const int threads : {1, 2, 4, 0}) {
      TraceObj trace;
      trace.jobName = "T" + std::to_string(samples) + "_" + std::to_string(threads);
      trace.statistics = StatisticFlags{true, true, true, false, true, true, true};
      trace.referencePedigree = RandomPedigree(n, 50, false, 3u);
      trace.outputList = NewArray<IntegerArray>(n);
      for (int i = 1; i <= n; ++i) trace.outputList[i] = n + 1 - i;
      trace.bufferSize = 0;
      trace.threads = threads;
      CreateFiles(trace);
      for (int s = 0; s < samples; ++s)
        RecordSampleStatistics(trace, RandomPedigree(n, 30 + s, false, 100u + s), DemographicObj{}, s);
      WriteStatisticsFiles(trace, DemographicObj{});
      std::string all;
      for (const char* code : {"FIT", "DES", "OFF", "DIS", "COM", "SCO"})
        all += FileText(trace.jobName + "_" + code + ".txt") + "|";
      if (threads == 1) first = all;
      EXPECT_EQ(all, first) << samples << " samples on " << threads << " threads";
    }
  }
}

TEST_F(InFolder, CountsWrittenFromTheBufferedPedigrees) {
  const int n = 3000;
  UniformGenerator g;
  PedigreeType p = NewArray<PedigreeType>(n);
  for (int i = 2; i <= n; ++i) {
    const int a = 1 + static_cast<int>(g.Draw() * (i - 1)),
              b = g.Draw() < 0.3 ? 0 : 1 + static_cast<int>(g.Draw() * (i - 1));
    p[i] = ParentPair{a, b};
  }
  const InversePedigreeType offspring = Offspring(p);
  IntegerArray listed{0};
  for (int j = 1; j <= n; ++j) listed.push_back(1 + static_cast<int>(g.Draw() * n));
  IntegerArray descendants(listed.size(), 0), children(listed.size(), 0);
  CountDescendants(Flat(p), listed, descendants);
  for (int j = 1; j <= n; ++j) children[j] = Count(offspring[static_cast<size_t>(listed[j])]);
  std::string des, fit;
  for (int j = 1; j <= n; ++j) {
    des += std::to_string(descendants[j]) + "\r\n";
    fit += std::to_string(children[j]) + "\r\n";
  }
  TraceObj trace;
  trace.jobName = "W";
  trace.statistics = StatisticFlags{};
  trace.statistics.completePedigree = trace.statistics.score = false;
  trace.statistics.descendants = trace.statistics.fitness = true;
  trace.bufferSize = 0;
  trace.sampleCount = 2;
  trace.outputList = listed;
  CreateFiles(trace);
  ReserveStatisticsBuffer(trace, n);
  const size_t capacity = trace.buffer.pedigrees.capacity();
  RecordSampleStatistics(trace, p, DemographicObj{}, 0);
  RecordSampleStatistics(trace, p, DemographicObj{}, 0);
  EXPECT_EQ(trace.buffer.pedigrees.capacity(), capacity);
  WriteStatisticsFiles(trace, DemographicObj{});
  EXPECT_EQ(FileText("W_DES.txt"), des + des);
  EXPECT_EQ(FileText("W_FIT.txt"), fit + fit);
}

// The statistics written through the writer thread: bufferSize 7, so the
// first flush holds 7 samples and each later one a sample of its own.
struct WriterRun {
  std::string files;                  // every file's text, in a fixed order
  std::vector<PedigreeType> counted;  // what sampleCounted saw, in order
  std::string failure;                // the message of a failed write
  int refreshed = 0;                  // filesWritten calls
};

WriterRun RecordThroughWriter(const std::string& name, bool behind, int threads,
                              const std::vector<PedigreeType>& pedigrees, const std::function<void()>& prepare = {}) {
  const int n = Count(pedigrees[0]);
  WriterRun run;
  TraceObj trace;
  trace.jobName = name;
  trace.statistics = StatisticFlags{true, true, true, false, true, true, true};
  trace.referencePedigree = pedigrees[0];
  trace.outputList = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) trace.outputList[i] = n + 1 - i;
  trace.bufferSize = 7;
  trace.sampleCount = Count(pedigrees);
  trace.threads = threads;
  trace.writeBehind = behind;
  trace.filesWritten = [&run] { ++run.refreshed; };
  trace.sampleCounted = [&run](const ParentPair* entries, int count) {
    run.counted.emplace_back(entries, entries + count + 1);
  };
  InFolder::CreateFiles(trace);
  if (prepare) prepare();
  ReserveStatisticsBuffer(trace, n);
  DemographicObj d;
  d.ids = NewArray<IntegerArray>(n);
  for (int i = 1; i <= n; ++i) d.ids[i] = 1000 + 3 * i;
  try {
    for (size_t s = 0; s < pedigrees.size(); ++s)
      RecordSampleStatistics(trace, pedigrees[s], d, static_cast<double>(s) * 0.37 - 5);
    WriteStatisticsFiles(trace, d);
  } catch (const EInOutError& e) {
    run.failure = e.what();
  }
  for (const char* code : {"FIT", "DES", "OFF", "DIS", "COM"}) run.files += FileText(name + "_" + code + ".txt") + "|";
  return run;
}

TEST_F(InFolder, WriterThreadWritesWhatDirectWritesWrite) {
  const int n = 300;
  std::vector<PedigreeType> pedigrees;
  for (uint32_t s = 0; s < 40; ++s)
    pedigrees.push_back(RandomPedigree(n, 20 + static_cast<int>(s % 7), false, 500u + s));
  const WriterRun direct = RecordThroughWriter("D", false, 1, pedigrees);
  ASSERT_EQ(direct.counted.size(), pedigrees.size());
  for (const int threads : {1, 2, 5, 15}) {
    const std::string name = "B" + std::to_string(threads);
    const WriterRun behind = RecordThroughWriter(name, true, threads, pedigrees);
    EXPECT_EQ(behind.files, direct.files) << threads << " threads";
    EXPECT_EQ(FileText(name + "_SCO.txt"), FileText("D_SCO.txt")) << threads << " threads";
    ASSERT_EQ(behind.counted.size(), pedigrees.size()) << threads << " threads";
    for (size_t s = 0; s < pedigrees.size(); ++s)
      EXPECT_TRUE(std::equal(pedigrees[s].begin() + 1, pedigrees[s].end(), behind.counted[s].begin() + 1))
          << "sample " << s << " on " << threads << " threads";
    EXPECT_GT(behind.refreshed, 0);
  }
}

// A flush that fails on the writer thread (a full device) fails the job as a
// direct write does: the same message, thrown by a later recording or the
// last write, and the other files as the direct write left them.
TEST_F(InFolder, WriterThreadFailsAsADirectWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<PedigreeType> pedigrees;
  for (uint32_t s = 0; s < 30; ++s) pedigrees.push_back(RandomPedigree(200, 15, false, 900u + s));
  WriterRun runs[2];
  for (const bool behind : {false, true}) {
    const std::string name = behind ? "B" : "D";
    runs[behind] = RecordThroughWriter(name, behind, 3, pedigrees, [&name] {
      std::filesystem::remove(name + "_SCO.txt");
      std::filesystem::create_symlink("/dev/full", name + "_SCO.txt");
    });
    ASSERT_NE(runs[behind].failure.find(name + "_SCO.txt"), std::string::npos) << runs[behind].failure;
    EXPECT_GT(runs[behind].refreshed, 0);
  }
  std::string failure = runs[1].failure;
  failure.replace(failure.find("B_SCO.txt"), 1, "D");
  EXPECT_EQ(failure, runs[0].failure);
  EXPECT_EQ(runs[1].files, runs[0].files);
}

}  // namespace
}  // namespace tav

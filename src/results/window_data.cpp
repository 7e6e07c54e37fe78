/*
 * Turns a result table into what a display needs: pedigree layouts, age captions, a frequency
 * histogram, a score trace and a lookup by name. Records are numbered from 1 and slot 0 of the
 * per-record arrays stays unused, so a table of n records has n + 1 rows. The three layout
 * functions first call LinkOffspring, which sizes those arrays and inverts the parent links. Two
 * of them then fill the ranks and let ArrangeRanks set the coordinates, while the third takes
 * ranks and coordinates from Graphviz's dot.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>

#include "results/results.h"

namespace tav {

namespace {

// Groups the records by age, oldest first because the map sorts with std::greater. Records of
// negative age form one last rank, marked -1 in rankAges. Ranks and rankAges grow together, so
// index r means the same rank in both.
std::vector<std::vector<int32_t>> RanksByAge(const ResultTable& t, IntegerArray& rankAges) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  std::map<int32_t, std::vector<int32_t>, std::greater<>> byAge;
  std::vector<int32_t> unknown;
  for (int i = 1; i <= n; ++i) {
    const int32_t age = t.ages[static_cast<size_t>(i)];
    (age >= 0 ? byAge[age] : unknown).push_back(i);
  }
  std::vector<std::vector<int32_t>> ranks;
  for (auto& [age, members] : byAge) {
    ranks.push_back(std::move(members));
    rankAges.push_back(age);
  }
  if (!unknown.empty()) {
    ranks.push_back(std::move(unknown));
    rankAges.push_back(-1);
  }
  return ranks;
}

// Resets the per-record arrays and lists each record under its assigned parents. Parent numbers
// outside 1..n are skipped. Since i rises, each offspring list is in ascending order. It must run
// before ArrangeRanks, which reads offspring and writes x, y and placed by index.
void LinkOffspring(const ResultTable& t, DiagramLayout& d) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  d.x.assign(static_cast<size_t>(n) + 1, 0);
  d.y.assign(static_cast<size_t>(n) + 1, 0);
  d.placed.assign(static_cast<size_t>(n) + 1, 0);
  d.offspring.assign(static_cast<size_t>(n) + 1, {});
  for (int i = 1; i <= n; ++i) {
    const ParentPair& p = t.rows[static_cast<size_t>(i)].assigned;
    for (const int32_t q : {p.parent1, p.parent2})
      if (q > 0 && q <= n) d.offspring[static_cast<size_t>(q)].push_back(i);
  }
}

// Reorders the records within d.ranks and derives their coordinates; no record changes rank. pos
// holds each record's current place in its rank and is shared by all calls of order, so each
// reordering works from the latest places of the other ranks.
void ArrangeRanks(const ResultTable& t, DiagramLayout& d) {
  const int n = static_cast<int>(t.rows.size()) - 1;
  auto parents = [&t](int32_t i) {
    const ParentPair& p = t.rows[static_cast<size_t>(i)].assigned;
    return std::array<int32_t, 2>{p.parent1, p.parent2};
  };
  std::vector<int32_t> rankOf(static_cast<size_t>(n) + 1, -1);  // -1: not drawn
  std::vector<double> pos(static_cast<size_t>(n) + 1, 0), key(static_cast<size_t>(n) + 1, 0);
  for (size_t r = 0; r < d.ranks.size(); ++r)
    for (size_t k = 0; k < d.ranks[r].size(); ++k) {
      rankOf[static_cast<size_t>(d.ranks[r][k])] = static_cast<int32_t>(r);
      pos[static_cast<size_t>(d.ranks[r][k])] = static_cast<double>(k);
    }
  // Orders one rank by the mean position of its relatives in other ranks
  // (its own place where it has none), then numbers the places again.
  auto order = [&](size_t r, bool byParents) {
    std::vector<int32_t>& rank = d.ranks[r];
    for (const int32_t i : rank) {
      double sum = 0;
      int count = 0;
      // Relatives that are not drawn, or that share this rank, are left out, so a key never
      // depends on places this same pass is about to change.
      auto add = [&](int32_t j) {
        if (j > 0 && j <= n && rankOf[static_cast<size_t>(j)] >= 0 &&
            rankOf[static_cast<size_t>(j)] != static_cast<int32_t>(r))
          sum += pos[static_cast<size_t>(j)], ++count;
      };
      if (byParents)
        for (const int32_t p : parents(i)) add(p);
      else
        for (const int32_t c : d.offspring[static_cast<size_t>(i)]) add(c);
      // Parents at places 0 and 3 give the key 1.5, which puts the record between others with keys
      // 1 and 2.
      key[static_cast<size_t>(i)] = count ? sum / count : pos[static_cast<size_t>(i)];
    }
    // A stable sort keeps records with equal keys, such as full siblings, in their present order
    // from sweep to sweep.
    std::stable_sort(rank.begin(), rank.end(), [&key](int32_t a, int32_t b) {
      return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
    });
    for (size_t k = 0; k < rank.size(); ++k) pos[static_cast<size_t>(rank[k])] = static_cast<double>(k);
  };
  // A few sweeps down and up reduce the crossings of parent links.
  for (int sweep = 0; sweep < 4 && d.ranks.size() > 1; ++sweep) {
    for (size_t r = 1; r < d.ranks.size(); ++r) order(r, true);
    // The decrement happens in the test, so with 4 ranks r runs 2, 1, 0: the last rank has none
    // below it to follow.
    for (size_t r = d.ranks.size() - 1; r-- > 0;) order(r, false);
  }
  // Places: the slots of each rank, centred on the widest rank.
  size_t widest = 0;
  for (const auto& rank : d.ranks) widest = std::max(widest, rank.size());
  for (size_t r = 0; r < d.ranks.size(); ++r) {
    // With a widest rank of 5, a rank of 2 shifts by 1.5 and its records stand at x = 1.5 and 2.5.
    const double shift = (static_cast<double>(widest) - static_cast<double>(d.ranks[r].size())) / 2;
    for (const int32_t i : d.ranks[r]) {
      d.x[static_cast<size_t>(i)] = pos[static_cast<size_t>(i)] + shift;
      d.y[static_cast<size_t>(i)] = static_cast<double>(r);
      d.placed[static_cast<size_t>(i)] = 1;
    }
  }
  d.width = static_cast<double>(widest);
}

}  // namespace

// The offspring lists and ranks must both exist before ArrangeRanks, which sorts by them.
DiagramLayout LayOutPedigree(const ResultTable& t) {
  DiagramLayout d;
  LinkOffspring(t, d);
  d.ranks = RanksByAge(t, d.rankAges);
  ArrangeRanks(t, d);
  return d;
}

namespace {

// Runs dot -Tplain on input into output; false when it cannot be started or fails.
bool RunDot(const std::string& dot, const std::string& input, const std::string& output) {
  std::vector<std::string> words{dot, "-Tplain", input, "-o", output};
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay alive and unchanged until the spawn;
  // the null pointer that follows ends the list.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, dot.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; giving up there would leave the child
  // unreaped and its output perhaps unfinished.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child ended by a signal counts as a failure, as does a nonzero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

DiagramLayout LayOutWithDot(const ResultTable& t, const std::string& dot) {
  // A folder of this call's own (mode 0700): a fixed name in the shared
  // temporary folder could be taken by another call, or be a link planted
  // for dot's output to overwrite.
  std::string folder = (std::filesystem::temp_directory_path() / "tavolin-dot-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so folder holds the real path only from here on.
  if (!::mkdtemp(folder.data())) throw EInOutError("Cannot create a temporary folder for Graphviz's dot");
  const std::string input = folder + "/pedigree.dot", output = folder + "/pedigree.plain";
  std::error_code ec;
  std::vector<std::string> lines;
  try {
    WriteFileAtomically(input, PedigreeDiagramDot(t));
    if (!RunDot(dot, input, output))
      throw EInOutError("Graphviz's dot could not lay out the pedigree (is it installed?)");
    lines = ReadTextFileLines(output);
  } catch (...) {
    // Passing ec keeps a failed clean-up from throwing, so the caller still gets the original
    // exception.
    std::filesystem::remove_all(folder, ec);
    throw;
  }
  std::filesystem::remove_all(folder, ec);
  DiagramLayout d;
  LinkOffspring(t, d);
  const int n = static_cast<int>(t.rows.size()) - 1;
  // "node NAME X Y WIDTH HEIGHT ...", inches, y upwards; our nodes are n1..nN.
  std::map<double, std::vector<std::pair<double, int32_t>>, std::greater<>> rows;
  double left = HUGE_VAL;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string kind, name;
    double x = 0, y = 0, w = 0;
    // Graph and edge lines, and any that do not parse, are passed over.
    if (!(words >> kind >> name >> x >> y >> w) || kind != "node" || name.size() < 2 || name[0] != 'n') continue;
    int32_t record = 0;
    // The number after the n is the record, so n12 is record 12; the range check matters because
    // it indexes t.ages and the layout arrays.
    if (!TryStrToInt(name.substr(1), record) || record < 1 || record > n) continue;
    // Rounding y to hundredths puts nodes at 3.4999 and 3.5001 in one row. The stored x is the
    // node's left edge, as dot reports its centre.
    rows[std::round(y * 100) / 100].emplace_back(x - w / 2, record);
    left = std::min(left, x - w / 2);
  }
  // Rows come with the largest y first, so the top row becomes rank 0. Subtracting left starts the
  // drawing at 0: left edges 0.5 and 2.0 become 0 and 1.5, and the width is 2.5.
  for (auto& [y, members] : rows) {
    std::sort(members.begin(), members.end());
    std::vector<int32_t> rank;
    int32_t age = t.ages[static_cast<size_t>(members.front().second)];
    for (const auto& [x, record] : members) {
      d.x[static_cast<size_t>(record)] = x - left;
      d.y[static_cast<size_t>(record)] = static_cast<double>(d.ranks.size());
      d.placed[static_cast<size_t>(record)] = 1;
      d.width = std::max(d.width, x - left + 1);
      // Once ages differ the rank stays at -1, whatever records follow.
      if (t.ages[static_cast<size_t>(record)] != age) age = -1;
      rank.push_back(record);
    }
    d.ranks.push_back(std::move(rank));
    d.rankAges.push_back(age);
  }
  return d;
}

// Lays out one record with its ancestors and descendants up to the given number of generations, by
// two breadth-first walks that share one map. A record number outside 1..n gives a layout with no
// ranks, and a negative generation count is treated as 0.
DiagramLayout LayOutFocus(const ResultTable& t, int record, int generations) {
  DiagramLayout d;
  LinkOffspring(t, d);
  const int n = static_cast<int>(t.rows.size()) - 1;
  if (record < 1 || record > n) return d;
  generations = std::max(0, generations);
  // Generation of each drawn record relative to the focus (ancestors
  // negative), the nearest where a record is reached twice.
  std::map<int32_t, int> generation{{record, 0}};
  std::vector<int32_t> frontier{record};
  for (int g = 1; g <= generations; ++g) {
    std::vector<int32_t> next;
    for (const int32_t i : frontier) {
      const ParentPair& p = t.rows[static_cast<size_t>(i)].assigned;
      for (const int32_t q : {p.parent1, p.parent2})
        if (q > 0 && generation.emplace(q, -g).second) next.push_back(q);
    }
    frontier = std::move(next);
  }
  // The second walk restarts from the focus alone, so siblings are not collected through the
  // ancestors. emplace refuses a record already in the map, which also stops it from being
  // expanded again.
  frontier = {record};
  for (int g = 1; g <= generations; ++g) {
    std::vector<int32_t> next;
    for (const int32_t i : frontier)
      for (const int32_t c : d.offspring[static_cast<size_t>(i)])
        if (generation.emplace(c, g).second) next.push_back(c);
    frontier = std::move(next);
  }
  // Keys ascend, so the most distant ancestors form rank 0 and the focus follows its parents.
  std::map<int, std::vector<int32_t>> byGeneration;
  for (const auto& [i, g] : generation) byGeneration[g].push_back(i);
  for (auto& [g, members] : byGeneration) {
    int32_t age = t.ages[static_cast<size_t>(members.front())];
    for (const int32_t i : members)
      if (t.ages[static_cast<size_t>(i)] != age) age = -1;
    d.rankAges.push_back(age);
    d.ranks.push_back(std::move(members));
  }
  ArrangeRanks(t, d);
  return d;
}

// Works from the members' own ages, since rankAges holds only -1 for a mixed rank. Ages 3, 5 and 4
// give "ages 3-5"; a single negative age makes the caption "age ?".
std::string RankAgeCaption(const ResultTable& t, const DiagramLayout& d, size_t r) {
  if (r >= d.ranks.size() || d.ranks[r].empty()) return "age ?";
  int32_t youngest = t.ages[static_cast<size_t>(d.ranks[r].front())], oldest = youngest;
  for (const int32_t i : d.ranks[r]) {
    const int32_t age = t.ages[static_cast<size_t>(i)];
    if (age < 0) return "age ?";
    youngest = std::min(youngest, age);
    oldest = std::max(oldest, age);
  }
  if (youngest < 0) return "age ?";
  return youngest == oldest ? "age " + IntToStr(youngest) : "ages " + IntToStr(youngest) + "-" + IntToStr(oldest);
}

IntegerArray FrequencyHistogram(const ResultTable& t, int bins) {
  IntegerArray counts(static_cast<size_t>(std::max(bins, 1)), 0);
  for (size_t i = 1; i < t.rows.size(); ++i) {
    // With 10 bins, 0.37 falls in bin 3. A frequency of 1.0 computes to bin 10, which the clamp
    // puts in the last bin, 9.
    const int bin = static_cast<int>(t.rows[i].pairFrequency * static_cast<double>(counts.size()));
    counts[static_cast<size_t>(std::clamp(bin, 0, static_cast<int>(counts.size()) - 1))] += 1;
  }
  return counts;
}

ScoreTrace ReadScoreTrace(const std::string& path, const ResultTable& t) {
  const std::vector<std::string> lines = ReadTextFileLines(path);
  ScoreTrace trace;
  trace.chain = t.chain;
  trace.burnIn = t.burnInBlocks;
  size_t samples = lines.size();
  // When the table counts more samples than the chain drew, the last line is the optimal score and
  // not a point of the trace.
  if (t.chain && t.samples > t.chainSamples && !lines.empty()) {
    trace.hasOptimal = true;
    trace.optimal = StrToFloat(lines.back());
    samples -= 1;
  }
  // Samples are spread evenly over the blocks after burn-in: 1100 blocks, 100 of them burn-in, and
  // 200 samples give a spacing of 5, so x runs from 105 to 1100. Without a chain, x simply counts
  // 1, 2, 3.
  const double spacing =
      t.chain && t.chainSamples > 0 ? static_cast<double>(t.totalBlocks - t.burnInBlocks) / t.chainSamples : 1.0;
  for (size_t k = 0; k < samples; ++k) {
    trace.x.push_back(t.chain ? t.burnInBlocks + spacing * static_cast<double>(k + 1) : static_cast<double>(k + 1));
    trace.y.push_back(StrToFloat(lines[k]));
  }
  return trace;
}

}  // namespace tav

namespace tav {

// Returns the first record with exactly this name, else the first whose name contains the text
// regardless of case, else 0, which is no record's number. The exact pass must finish first, or
// "A1" could stop at an earlier "A10". Blank text returns at once because an empty string is found
// in every name.
int FindIndividual(const ResultTable& t, const std::string& text) {
  const std::string wanted = Trim(text);
  if (wanted.empty()) return 0;
  auto lower = [](std::string v) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
    // hence the cast to unsigned char.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  const int n = static_cast<int>(t.rows.size()) - 1;
  for (int i = 1; i <= n; ++i)
    if (t.names[static_cast<size_t>(i)] == wanted) return i;
  const std::string folded = lower(wanted);
  for (int i = 1; i <= n; ++i)
    if (lower(t.names[static_cast<size_t>(i)]).find(folded) != std::string::npos) return i;
  return 0;
}

}  // namespace tav

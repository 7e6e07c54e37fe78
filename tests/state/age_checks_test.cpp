// The Check Data text about cycles of parent links, by the ages and the window.
#include <gtest/gtest.h>

#include "state/state.h"

namespace tav {
namespace {

TEST(CycleWarnings, UnknownAgesOrAWindowFromZero) {
  struct Case {
    std::vector<std::string> ages;
    std::string minimum;
    std::string expected;  // part of the one warning, empty for none
  };
  // With all ages known and a minimum of 1, every parent is older than its offspring, so no chain
  // of links can return to its start. An unknown age or a minimum of 0 removes that guarantee.
  const Case cases[] = {
      {{"3", "1", "2"}, "1", ""},
      {{"-1", "-1", "-1"}, "1", "No record has a known age: parent and offspring cannot be told apart"},
      {{"-1", "4", "2"}, "1", "1 of 3 records have no known age: they may become parents of their own ancestors"},
      {{"3", "1", "2"}, "0", "The parent-offspring age range starts at 0: a parent may be as old as its offspring"},
      {{"-1"}, "1", ""},  // one record: no cycle
  };
  for (const Case& c : cases) {
    AppState state;
    state.data = TextGrid(3, static_cast<int>(c.ages.size()) + 1);
    for (size_t r = 0; r < c.ages.size(); ++r) state.data.SetCell(1, static_cast<int>(r) + 1, c.ages[r]);
    state.layout.useAge = true;
    state.layout.ageColumn = "1";
    state.layout.recordCount = IntToStr(static_cast<long long>(c.ages.size()));
    state.job.ageDifferenceMin = c.minimum;
    const StringArray w = CycleWarnings(state);
    if (c.expected.empty()) {
      // The streamed w[0] is evaluated only when the check fails, so an empty list is not indexed.
      EXPECT_TRUE(w.empty()) << w[0];
    } else {
      // ASSERT leaves the test on a mismatch, so w[0] exists below.
      ASSERT_EQ(w.size(), 1u) << c.expected;
      EXPECT_NE(w[0].find(c.expected), std::string::npos) << w[0];
    }
  }
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Record i stands in row i with its age in column 1; row 0 stays free above the records. LO and HI
// are the bounds of the age range, as setting text.
AppState WithAges(const std::vector<int>& ages, const std::string& lo, const std::string& hi) {
  AppState state;
  state.data = TextGrid(3, static_cast<int>(ages.size()) + 1);
  for (size_t r = 0; r < ages.size(); ++r) state.data.SetCell(1, static_cast<int>(r) + 1, IntToStr(ages[r]));
  state.layout.useAge = true;
  state.layout.ageColumn = "1";
  state.layout.recordCount = IntToStr(static_cast<long long>(ages.size()));
  state.job.ageDifferenceMin = lo;
  state.job.ageDifferenceMax = hi;
  return state;
}

TEST(AgeWindowWarnings, ARangeThatExcludesMostPairsOfAWideSpread) {
  const std::vector<int> tenYears = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Eleven records make 55 pairs, and 10 of them differ by exactly one year: 10 / 55 is 18.2%.
  const StringArray narrow = AgeWindowWarnings(WithAges(tenYears, "1", "1"));
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_NE(narrow[0].find("1..1 admits 18.2% of the pairs"), std::string::npos) << narrow[0];
  EXPECT_NE(narrow[0].find("span 10 years"), std::string::npos) << narrow[0];
  // Differences of 1 to 6 years cover 10 + 9 + 8 + 7 + 6 + 5 = 45 of the 55 pairs, which is enough
  // for no warning.
  EXPECT_TRUE(AgeWindowWarnings(WithAges(tenYears, "1", "6")).empty());
  // No pair here differs by one year, yet nothing is said, because the ages span only 2 years.
  EXPECT_TRUE(AgeWindowWarnings(WithAges({0, 2, 2, 0}, "1", "1")).empty());  // a short span
}

TEST(SuggestAgeWindow, TheDifferencesOfTheConfidentAssignments) {
  AppState state = WithAges({1, 3, 6, 0}, "1", "2");
  // Without results there are no assignments to take differences from.
  EXPECT_FALSE(SuggestAgeWindow(state).has_value());
  auto table = std::make_shared<ResultTable>();
  table->ages = {0, 1, 3, 6, 0};
  table->rows.resize(5);
  table->rows[1] = {};
  table->rows[1].assigned = {2, 3};  // differences 2 and 5
  // The difference 3 lies within 2 to 5, so counting this link by mistake would show only in the
  // text's number of links, 3 instead of 2.
  table->rows[4].assigned = {2, 0};  // 3, but not confident
  // Both records get the same pair frequency and a LOD score; only its value, 4 against 1, makes
  // the first confident and the second not.
  for (const int i : {1, 4}) {
    table->rows[i].pairFrequency = 1;
    table->rows[i].hasLod = true;
    table->rows[i].lod = i == 1 ? 4 : 1;
  }
  state.results = table;
  const std::optional<std::string> text = SuggestAgeWindow(state);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("span parent-offspring age differences 2 to 5 (2 links); the age range is 1..2"),
            std::string::npos)
      << *text;
}

// Suggest ticks the relatives rule only with genotypes and no known age, once.
TEST(SuggestExcludeRelatives, OnlyWithoutAnyKnownAge) {
  struct Case {
    bool useAge;
    std::vector<std::string> ages;
    bool useGenotypes;
    bool ticked;
  };
  const Case cases[] = {
      {false, {"3", "1", "2"}, true, true},    // the age column unused
      {true, {"-1", "-1", "-1"}, true, true},  // every age unknown
      {true, {"-1", "4", "-1"}, true, false},  // one known age
      {false, {"3", "1", "2"}, false, false},  // no genotypes
  };
  for (const Case& c : cases) {
    AppState state;
    state.data = TextGrid(3, static_cast<int>(c.ages.size()) + 1);
    for (size_t r = 0; r < c.ages.size(); ++r) state.data.SetCell(1, static_cast<int>(r) + 1, c.ages[r]);
    state.layout.useAge = c.useAge;
    state.layout.ageColumn = "1";
    state.layout.useGenotypes = c.useGenotypes;
    state.layout.recordCount = IntToStr(static_cast<long long>(c.ages.size()));
    // The call changes the setting itself and returns the text that reports it, so the two checks
    // below must agree: without a suggestion the setting stays off.
    const std::optional<std::string> text = SuggestExcludeRelatives(state);
    EXPECT_EQ(text.has_value(), c.ticked) << c.ages[1];
    EXPECT_EQ(state.job.excludeRelatives, c.ticked);
    if (c.ticked) {
      EXPECT_NE(text->find("Suggested exclude likelier relatives: on (no record has a known age"), std::string::npos);
      EXPECT_FALSE(SuggestExcludeRelatives(state).has_value());  // ticked already
    }
  }
}

}  // namespace
}  // namespace tav

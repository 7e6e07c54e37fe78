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
      EXPECT_TRUE(w.empty()) << w[0];
    } else {
      ASSERT_EQ(w.size(), 1u) << c.expected;
      EXPECT_NE(w[0].find(c.expected), std::string::npos) << w[0];
    }
  }
}

}  // namespace
}  // namespace tav

// Estimate Error Rates through the state: its refusals write nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "state/state.h"
#include "tests/state/study_population.h"
#include "tests/state/test_front_end.h"

namespace tav {
namespace {

TEST(EstimateErrorRatesCommand, RefusesWithoutAJobOrEnoughConfidentAssignments) {
  AppState state;
  testing::PrepareStudyPopulation(state);
  testing::TempDir dir("errors");
  const std::string path = dir.Path("rates.csv");
  try {
    EstimateErrorRatesCommand(state, path, true);
    ADD_FAILURE() << "accepted without a job";
  } catch (const EInvalidInt& e) {
    EXPECT_NE(std::string(e.what()).find("run a job with \"Result tables by ID\""), std::string::npos) << e.what();
  }
  // Five confident assignments: the count found is named with the count needed.
  auto table = std::make_shared<ResultTable>();
  table->rows.resize(static_cast<size_t>(state.data.RowCount()));
  for (size_t i = 1; i <= 5; ++i) {
    table->rows[i].assigned = {static_cast<int32_t>(i + 1), 0};
    table->rows[i].pairFrequency = 1;
    table->rows[i].hasLod = true;
    table->rows[i].lod = 5;
  }
  state.results = table;
  const std::string rate = state.job.dropoutRate;
  try {
    EstimateErrorRatesCommand(state, path, true);
    ADD_FAILURE() << "accepted 5 confident assignments";
  } catch (const EInvalidInt& e) {
    EXPECT_NE(std::string(e.what()).find("5 confident assignments"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("at least 30 needed"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(state.job.dropoutRate, rate);
  // Enough of them: the table is written and the rates offered to the job.
  for (size_t i = 6; i <= 40; ++i) table->rows[i] = table->rows[1];
  const std::string text = EstimateErrorRatesCommand(state, path, true);
  EXPECT_NE(text.find("from 40 confident assignments"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(path));
  double d = 0;
  ASSERT_TRUE(TryStrToFloat(state.job.dropoutRate, d));
  EXPECT_GE(d, 0.001);
}

}  // namespace
}  // namespace tav

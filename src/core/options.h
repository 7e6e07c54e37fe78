// The typed choices of a job that reach the algorithms: the model, the prior
// and the statistics selected. The job makes them from the settings once.
#pragma once

namespace tav {

enum class ModelType { Likelihood, MDL };
enum class PriorType { Uniform, EdgeCode, BlockCode };

// The seven statistic selections, in the order of their codes
// "FIT", "DES", "OFF", "PAR", "DIS", "COM", "SCO".
struct StatisticFlags {
  bool fitness = false;
  bool descendants = false;
  bool offspring = false;
  bool parents = false;  // the hidden "Parents" box: never ticked by a user
  bool distance = false;
  bool completePedigree = true;
  bool score = true;
};

}  // namespace tav

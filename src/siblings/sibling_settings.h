// The "Single Cohort Sibling Groups" page as plain values.
#pragma once

#include <string>

namespace tav {

enum class MissingGenes { Permit, Remove };

struct SiblingSettings {
  bool byGroup = false;                              // CheckBox18
  MissingGenes missingGenes = MissingGenes::Permit;  // RadioGroup1
  bool useMinimumSize = false;                       // CheckBox20
  std::string minimumSize = "3";                     // Edit9
  bool toMemo = false;                               // CheckBox21
  bool memoPunctuateGroups = false;                  // CheckBox23
  bool memoPunctuateCohorts = false;                 // CheckBox24
  bool toFile = false;                               // CheckBox22
  bool filePunctuateGroups = false;                  // CheckBox25
  bool filePunctuateCohorts = false;                 // CheckBox26
  bool groupLabelsToMemo = false;                    // CheckBox27
};

}  // namespace tav

// Test helpers shared by the code-length and sampler tests (defined in
// code_lengths_test.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "core/arrays.h"
#include "core/records.h"

namespace tav::mcmc_testing {
struct TestEntry {
  int32_t parent1, parent2;
  double logLik, logChoices, codeLength;
};
struct RandomProblem {
  LikListList lists;
  dna_type genotypes;
  frequency_list frequencies;
};
struct ClosedForms {
  double allele, transmission, block;
};
// A candidate list of the given entries; adjustedLogLik = logLik - logChoices.
LikList MakeLikList(const std::vector<TestEntry>& entries);
// n individuals, random genotypes (some alleles missing), each list a founder
// entry, up to three single parents and all their pairs, random scores.
RandomProblem MakeRandomProblem(int32_t n, int32_t loci, int32_t alleles, uint32_t seed);
// The MDL and Block Code closed forms of the pedigree of entries cur, from scratch.
ClosedForms RecomputeCodeLengths(const LikListList& lists, const IntegerArray& cur, const dna_type& genotypes,
                                 const frequency_list& frequencies);
}  // namespace tav::mcmc_testing

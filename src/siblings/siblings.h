// Full-sibling groups within cohorts: which sets of individuals have genotypes
// that two parents could have produced at every locus, and the text lines that
// report them. Genotypes are raw allele labels (no recoding: a missing-allele
// code is one label among others). Record numbers are rows of the data table.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/progress.h"
#include "core/records.h"
#include "data/data.h"

namespace tav {

// ---- the "Single Cohort Sibling Groups" page as plain values ----------------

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

// Puts the smaller label of every individual's pair first, at every locus.
void OrderAllelePairs(dna_type& genotypes);

// Reads the group column (layout.groupColumn, rows 1..recordCount): trimmed texts,
// compared exactly; labels in order of first appearance, each with the ascending
// record numbers of its cohort. An empty text is a label like any other.
// Throws EConvertError when the column field or the record count is not an integer.
void ReadGroupColumn(const TextGrid& grid, const DataLayout& layout, IntegerMatrix& cohorts, StringArray& labels);

// True when the ordered genotypes of members at one locus (1..L) could all be
// children of the same two parents: at most 4 distinct genotypes and 4 labels,
// labels + distinct homozygotes at most 4, and, with 4 labels, no label in more
// than 2 genotype copies.
bool SibshipCompatibleAtLocus(const IntegerArray& members, const dna_type& genotypes, int locus);
// SibshipCompatibleAtLocus at every locus, stopping at the first failing one.
bool SibshipCompatible(const IntegerArray& members, const dna_type& genotypes);

// True when every element of the ascending list a occurs in the ascending list b.
bool IsSubsetOf(const IntegerArray& a, const IntegerArray& b);
// result := the ascending union of the ascending lists a and b, common values once.
// result must not be a or b.
void MergeSortedUnion(const IntegerArray& a, const IntegerArray& b, IntegerArray& result);

// Appends to groups the sibling groups found among members (ascending record
// numbers): compatible triples in enumeration order, then rounds of pairwise
// compatible unions; a group is reported, with at least minimumSize members,
// in the round where it found no compatible partner. Throws EInvalidInt when
// the search of one cohort would need more than maxSearchSteps triple, pair
// and subset tests (the default stops a runaway search after some seconds) or
// more candidate groups than memory holds; groups appended before stay. The
// triples and each round's compatible pairs are found before the round
// merges anything, with a lower bound of the subset tests it will spend, so
// a step sure to pass the limit is refused before it starts. The tests run
// on threads (0 = every CPU the process may use); the groups do not depend
// on their count. meter, when given, gets the progress of the triples and of
// each round and may end the search by throwing.
constexpr long long kDefaultSiblingSearchSteps = 40'000'000'000LL;
void FindSiblingGroups(const IntegerArray& members, IntegerArrayList& groups, const dna_type& genotypes,
                       int minimumSize, long long maxSearchSteps = kDefaultSiblingSearchSteps,
                       ProgressMeter* meter = nullptr, int threads = 0);

// ---- report lines -----------------------------------------------------------
// The two punctuation boxes of one destination (memo or file).
struct SiblingPunctuation {
  bool groups = false;   // end every group line with "0"
  bool cohorts = false;  // no label line; a line "0" after the cohort
};

// Every record number followed by a blank, then "0" when punctuated: "3 7 12 0".
std::string SiblingGroupLine(const IntegerArray& group, bool punctuate);
// One cohort's lines for one destination: its label (unless cohorts are
// punctuated), a line per group of at least minimumSize members, then "0"
// when cohorts are punctuated.
std::vector<std::string> CohortReportLines(const std::string& label, const IntegerArrayList& groups, int minimumSize,
                                           const SiblingPunctuation& punctuation);

// The file name used when the save dialog is cancelled: the last component of
// directory (characters other than letters, digits, "-", "_" and "." replaced
// by "_"), "_", the local date and time as YYYY-MM-DD_HH-MM-SS, then ".txt".
std::string DerivedSiblingFileName(const std::string& directory, const std::tm& when);
// directory/name, or, when that exists, directory/stem_2.txt, _3, ...: the
// first that does not exist yet.
std::string UnusedFilePath(const std::string& directory, const std::string& name);

}  // namespace tav

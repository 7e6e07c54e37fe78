// What every setting means: the window's caption, the meaning, the unit and
// the values it takes. Both front ends read these rows: tavolin-batch --help
// prints them, the windows show them as tooltips.
#include "state/state.h"

namespace tav {

namespace {

// One row per key of the settings registry; a test keeps the two in step.
const std::vector<SettingHelp>& HelpRows() {
  // Rows are filled by position: key, caption, meaning, unit, range. The range is more than prose,
  // since MalformedSettingValue picks its check from the opening words. "whole number", "number of
  // digits", "number", a leading "a " and a leading "empty" followed by ", or " must therefore
  // keep their wording; a range such as "positive whole number" would match no check and let any
  // text through. Meaning, unit and range carry no final full stop, because SettingHelpText adds
  // it. An empty unit means that no unit is shown.
  static const std::vector<SettingHelp> rows = {
      // ---- job control window, first page
      {"model", "Model Type",
       "How candidate parents are compared: Likelihood uses the genotype probabilities, MDL the code lengths "
       "of the genotypes in bits; MDL always uses the allele frequency table",
       "", "Likelihood or MDL"},
      {"prior", "Structural Pedigree Prior",
       "Prior over pedigree shapes: Uniform weighs every pedigree alike, Edge Code and Block Code favour "
       "pedigrees that are cheap to describe; Block Code runs the MCMC sampler",
       "", "Uniform, EdgeCode or BlockCode"},
      {"inference", "Inference Type",
       "One best pedigree (single estimate) or a sample of pedigrees drawn from the posterior", "",
       "SingleEstimate or SampleFromPosterior; forced to the sample with MDL or Block Code"},
      {"frequencySource", "Allele Frequency Source",
       "Where the allele frequencies come from: estimated from the genotypes of the data table, or read from "
       "the allele frequency table",
       "", "EstimateFromData or FrequencyTable; forced to the table with MDL"},
      {"restrictFrequencyRange", "Restrict Frequency Estimation Range",
       "Estimate the allele frequencies only from the individuals whose age lies in the range Age GE to Age LE", "",
       "true or false"},
      {"frequencyAgeMin", "Age GE", "Lowest age counted when the frequency estimation range is restricted",
       "age, in the units of the age column", "whole number; read only when the range is restricted"},
      {"frequencyAgeMax", "Age LE", "Highest age counted when the frequency estimation range is restricted",
       "age, in the units of the age column", "whole number, at least Age GE to count anyone"},
      {"posteriorSampleSize", "Sample Size for Posterior",
       "Number of pedigrees the independent posterior sampler draws (Likelihood with a Uniform or Edge Code "
       "prior)",
       "pedigrees", "whole number, 1 or more"},
      {"totalTransitions", "Total Transitions (1,000s)",
       "Length of the MCMC chain, burn-in included (MDL or Block Code)", "thousands of transitions",
       "whole number, 1 or more, at least Burn-in + Total in Sample / 1000"},
      {"burnInTransitions", "Burn-in Transition (1,000s)",
       "Transitions the MCMC chain makes before it records any sample", "thousands of transitions",
       "whole number, 0 or more"},
      {"totalInSample", "Total in Sample",
       "Number of pedigrees the MCMC chain records, evenly spaced after the burn-in", "pedigrees",
       "whole number, 1 or more"},
      {"ageDifferenceMin", "GE", "Smallest permissible age difference between a parent and its offspring",
       "age, in the units of the age column", "number of digits and at most one point (no sign), not above LE"},
      {"ageDifferenceMax", "LE", "Largest permissible age difference between a parent and its offspring",
       "age, in the units of the age column", "number of digits and at most one point (no sign), not below GE"},
      {"useSexData", "Use available sex data",
       "Use the sex column: a candidate pair must be one male and one female parent", "", "true or false"},
      {"maxDropout", "Max dropout per individual",
       "Most loci of one individual that allelic dropout may explain when a candidate is scored", "loci",
       "whole number, 0 or more"},
      {"maxMiscall", "Max miscall per individual",
       "Most loci of one individual that a miscalled allele may explain when a candidate is scored", "loci",
       "whole number, 0 or more"},
      {"maxCombined", "Max combined per individual",
       "Most loci of one individual that dropout and miscall together may explain", "loci", "whole number, 0 or more"},
      {"dropoutRate", "Droupout rate", "Probability of an allelic dropout at one locus, used in the scores",
       "probability", "number, 0 or more (at most 1)"},
      {"miscallRate", "Miscall rate", "Probability of a miscalled allele at one locus, used in the scores",
       "probability", "number, 0 or more (at most 1)"},
      {"fitness", "Fitness (numerical)",
       "Record each listed individual's number of offspring in every sample (file JOBNAME_FIT.txt)", "",
       "true or false"},
      {"descendants", "Descendants (numerical)",
       "Record each listed individual's number of descendants in every sample (file JOBNAME_DES.txt)", "",
       "true or false"},
      {"offspring", "Offspring", "Record each listed individual's offspring in every sample (file JOBNAME_OFF.txt)", "",
       "true or false"},
      {"distance", "Distance",
       "Record each sample's distance to the reference pedigree of the data table (file JOBNAME_DIS.txt); "
       "needs the Pedigree columns",
       "", "true or false"},
      {"completePedigree", "Complete pedigree",
       "Record every sampled pedigree in full (file JOBNAME_COM.txt); the memo summary reads it", "", "true or false"},
      {"score", "Score", "Record each sample's score (file JOBNAME_SCO.txt)", "", "true or false"},
      {"memoSummary", "Memo Summary",
       "At the end of the job, list in the memo each individual's parent pairs and how often each was sampled; "
       "needs Complete pedigree",
       "", "true or false"},
      {"optimalBlockEstimate", "Optimal Block Estimate",
       "The MCMC chain records the best pedigree it met as one more sample at the end", "", "true or false"},
      {"resultTables", "Result tables by ID",
       "A completed job also writes JOBNAME_pedigree.csv (each individual's assigned parents by ID and how sure "
       "the samples are), JOBNAME_assignments.csv (the memo summary by ID) and JOBNAME_pedigree.dot; the sibling "
       "search writes JOBNAME_siblings.csv",
       "", "true or false"},
      {"relativesTable", "Relatives table",
       "A completed job with result tables also writes JOBNAME_relatives.csv: for related-looking pairs and "
       "candidate parents, the log10 likelihood of seven relationships, the likeliest and its margin",
       "", "true or false"},
      {"statisticsRange", "Individual Statistics Range",
       "Which individuals the individual statistics cover: those flagged in the output flag column, or all", "",
       "UseOutputFlag or OutputAllIndividuals"},
      {"bufferSize", "Buffer", "Samples kept in memory before they are appended to the statistics files", "samples",
       "whole number; 0 or less writes everything at the end of the job"},
      {"threads", "Threads",
       "Threads for the work that draws no random numbers (the candidate lists, the statistics files and the "
       "sibling search); results are the same for every count",
       "threads", "empty for every CPU the program may run on, or a whole number, 1 or more"},
      {"chains", "Chains",
       "MCMC chains run side by side, each from a stream derived from the seed (chain c of C starts c - 1 "
       "stretches of 2^32 / C draws on); chain 1 is the designed chain and alone writes the statistics files, "
       "the memo and the tables. With more than one, JOBNAME_diagnostics.csv gives each chain's acceptance rate "
       "and score effective sample size and the split R-hat across them. Ignored with a warning for the "
       "independent sampler and the single estimate",
       "chains", "a whole number, 1 or more"},
      {"jobName", "Job Name",
       "Start of the result files' names (JOBNAME_COM.txt and so on); blanks around it are dropped", "",
       "any text, may be empty"},
      {"seed", "Random seed",
       "The random generator's state at the start of the next job or simulation (applied once each time it is "
       "typed); a study derives each replicate's stream from it (0 when empty). Empty keeps the designed sequence",
       "", "empty, or a whole number from 0 to 4294967295"},
      {"unsampledParents", "Unsampled parent prior",
       "Prior probability that a parent is not in the sample; each parent is then any age-compatible "
       "individual of its sex alike. Weighs the founder and single-parent entries of the likelihood model "
       "against the pairs (better calibrated frequencies where many parents were not sampled). Empty keeps "
       "the designed equal weight of every candidate entry",
       "probability", "empty, or a number between 0 and 1"},
      {"sampledFraction", "Sampled fraction of parents",
       "Makes a study mimic the sampling: the share of parents that are in the sample. Each replicate then keeps "
       "that share of the reference's parent slots filled (dropping links at random where it has more), completes "
       "the other slots with simulated unsampled parents (shared by siblings; with ages, from an unsampled "
       "population of each age, with sampled parents of their own), and leaves each locus untyped as often as the "
       "Data Table does. Needs a job run first; Suggest fills it from the last job's assigned pedigree (an upper "
       "bound), Estimate (estimate-sampled-fraction) from pilot studies that match the links the job assigned. "
       "Empty keeps the designed study, in which every individual without a parent in the reference is an "
       "unrelated founder",
       "fraction", "empty, or a number above 0 and at most 1"},
      {"agePrior", "Soft age prior",
       "In place of the hard age window: every candidate from 1 year older (or GE when lower) to the span of "
       "the ages; the confident parents among them (LOD 3 or more), by sex with sex data, give how likely a "
       "parent is each number of years older, and every candidate is weighed by that. Off keeps the designed "
       "hard window",
       "", "true or false"},
      {"marginalMissingParents", "Untyped parents from frequencies",
       "With the missing allele code: a locus at which a candidate parent is untyped is scored with that parent "
       "drawn from the allele frequencies (a single parent's locus then scores as no parent's, a pair's as the "
       "typed parent's alone), so an untyped candidate gains nothing there. Off keeps the designed rule, in which "
       "such a locus scores the mean of the candidate's typed loci",
       "", "true or false"},
      {"excludeRelatives", "Exclude likelier relatives",
       "A candidate parent whose genotypes a full or half sibling, grandparent or aunt or uncle of the "
       "offspring explains more than ten times better than a parent does (pairwise relationship likelihoods, "
       "under the error rates; relationships the ages rule out are not weighed) is left out of the offspring's "
       "candidate list. Meant for data without ages, where nothing else keeps such relatives out. Off keeps "
       "every candidate within the tolerance",
       "", "true or false"},
      {"currentDirectory", "Current Directory", "The folder where result files are written", "", "read-only"},
      {"completion", "Completion", "Progress of the running sampler", "percent", "read-only"},

      // ---- job control window, sibling page
      {"siblingsByGroup", "By group variable",
       "Search each cohort (records sharing a value of the group column) on its own", "", "true or false"},
      {"siblingsMissingGenes", "Missing Gene Options",
       "Shown only: the search permits missing genes whichever item is selected", "", "Permit or Remove"},
      {"siblingsUseMinimumSize", "Include minimum group size",
       "Report only groups of at least the minimum group size; otherwise every group", "", "true or false"},
      {"siblingsMinimumSize", "Minimum Group Size", "Fewest members of a reported sibling group", "individuals",
       "whole number"},
      {"siblingsToMemo", "Ouput siblings to Memo Form", "Write the sibling groups to the memo", "", "true or false"},
      {"siblingsMemoPunctuateGroups", "Punctuate sibling groups", "In the memo, end every group line with 0", "",
       "true or false"},
      {"siblingsMemoPunctuateCohorts", "Punctuate cohorts",
       "In the memo, a line 0 after each cohort in place of the cohort's label line", "", "true or false"},
      {"siblingsToFile", "Output siblings to file", "Write the sibling groups to a text file", "", "true or false"},
      {"siblingsFilePunctuateGroups", "Punctuate sibling groups", "In the file, end every group line with 0", "",
       "true or false"},
      {"siblingsFilePunctuateCohorts", "Punctuate cohorts",
       "In the file, a line 0 after each cohort in place of the cohort's label line", "", "true or false"},
      {"siblingsGroupLabelsToMemo", "Ouput group labels to Memo Form", "Shown only; the search does not read it", "",
       "true or false"},

      // ---- data window, data table
      {"useId", "ID", "The data table has a column of identifiers", "", "true or false"},
      {"idColumn", "ID column", "Column of the identifiers", "column number (1 is the first data column)",
       "whole number, 1 to the number of columns"},
      {"usePedigree", "Pedigree", "The data table holds a reference pedigree in two adjacent columns", "",
       "true or false"},
      {"pedigreeColumn", "Pedigree column", "Column of the first parent; the second parent is in the next column",
       "column number (1 is the first data column)", "whole number, 1 to the number of columns less one"},
      {"useAge", "Age", "The data table has an age column (a job needs it)", "", "true or false"},
      {"ageColumn", "Age column", "Column of the ages", "column number (1 is the first data column)",
       "whole number, 1 to the number of columns"},
      {"useSex", "Sex", "The data table has a sex column", "", "true or false"},
      {"sexColumn", "Sex column", "Column of the sexes", "column number (1 is the first data column)",
       "whole number, 1 to the number of columns"},
      {"useGenotypes", "Genetic Data", "The data table holds genotypes (a job needs them)", "", "true or false"},
      {"firstGenotypeColumn", "Genetic Data column",
       "First genotype column; each locus takes two columns, its first and second allele",
       "column number (1 is the first data column)", "whole number, 1 to the number of columns"},
      {"lastGenotypeColumn", "to", "Last genotype column, inclusive", "column number (1 is the first data column)",
       "whole number, at least the first genotype column"},
      {"useOutputFlag", "Output Flag", "The data table has an output flag column", "", "true or false"},
      {"outputFlagColumn", "Output Flag column", "Column of the output flags",
       "column number (1 is the first data column)", "whole number, 1 to the number of columns"},
      {"useGroup", "Group", "The data table has a group (cohort) column", "", "true or false"},
      {"groupColumn", "Group column", "Column of the groups (cohorts)", "column number (1 is the first data column)",
       "whole number, 1 to the number of columns"},
      {"maleCode", "Male", "Sex code of males", "", "any text"},
      {"femaleCode", "Female", "Sex code of females", "", "any text"},
      {"unknownSexCode", "Unknown Sex",
       "Shown only: every sex that is neither the male nor the female code counts as unknown", "", "any text"},
      {"missingAgeCode", "Missing Age", "Shown only; no command reads it", "", "any text"},
      {"includeCode", "Include for Output", "Output flag value that selects an individual", "", "any text"},
      {"useMissingAlleleCode", "Use Missing Allele Code", "The missing allele code is in force", "", "true or false"},
      {"missingAlleleCode", "Missing Allele", "Allele code that marks a missing allele", "",
       "whole number (digits only)"},
      {"simulateErrors", "Include errors or missing values",
       "Add dropouts, miscalls and missing values to simulated genotypes", "", "true or false"},
      {"simulatedDropoutRate", "Dropout Rate", "Probability of a dropout event per individual and locus", "probability",
       "number from 0 up to, not including, 1"},
      {"simulatedMiscallRate", "Miscall Rate", "Probability of a miscall event per individual and locus", "probability",
       "number from 0 up to, not including, 1"},
      {"simulatedMissingRate", "Missing Value Rate", "Probability of a missing-value event per individual and locus",
       "probability", "number from 0 up to, not including, 1"},
      {"recordCount", "Number of Records", "Records of the data table", "records", "read-only"},
      {"columnCount", "Number of Columns", "Data columns of the data table", "columns", "read-only"},
      {"dataFileName", "Data file", "Full path of the last data table file read", "", "read-only"},
      {"secondParentColumn", "to", "Column of the second parent, set by Relabel Columns", "column number", "read-only"},

      // ---- data window, allele frequency table
      {"frequencyFormat", "Frequency Distribution Format",
       "How the rows of the allele frequency table carry the loci: labels below or above the frequencies, "
       "or no labels (alleles numbered 1, 2, ...)",
       "", "LabelsBelow, LabelsAbove or NoLabels"},
      {"syntheticLoci", "Number of Loci", "Loci of the synthetic allele frequencies", "loci",
       "whole number, 1 or more"},
      {"syntheticAlleles", "Number of Alleles", "Alleles of every synthetic locus", "alleles",
       "whole number, 1 or more"},
      {"syntheticDistribution", "Distribution", "Shape of the synthetic frequencies over the alleles", "",
       "Uniform or Zipf"},
      {"frequencyRecordCount", "Number of Records", "Data rows of the allele frequency table", "rows", "read-only"},
      {"frequencyColumnCount", "Number of Columns", "Data columns of the allele frequency table", "columns",
       "read-only"},
      {"frequencyFileName", "Frequency file", "Full path of the last allele frequency file read", "", "read-only"},
  };
  // The vector is a function-local static. C++ builds it once, on the first call, even if several
  // threads arrive together, and it lives until the program ends. As it is also const, no row ever
  // moves, so references and pointers into it can be kept.
  return rows;
}

}  // namespace

// Hands out the table itself, not a copy, so callers can walk the rows in the order written above,
// which follows the windows and their pages.
const std::vector<SettingHelp>& SettingHelpRows() { return HelpRows(); }

// Looks up a row by its key, compared exactly, case included. The caption could not serve for
// this, since some rows share one: "to" belongs to both lastGenotypeColumn and secondParentColumn.
// The pointer leads into the static table, so the caller must not delete it.
const SettingHelp* FindSettingHelp(std::string_view key) {
  // A plain scan in table order: if a key stood twice, the first row would win and the second
  // would never be found. The loop variable has to stay a reference, because with a copy the
  // returned address would belong to an object that dies with the iteration.
  for (const auto& row : HelpRows())
    if (row.key == key) return &row;
  // An unknown key is an ordinary answer here, not an exception, so callers must test for null
  // before they read the row.
  return nullptr;
}

namespace {

// substr shortens the length to what the text has, so a text shorter than the head compares
// unequal and nothing is read past its end: "num" against "number" gives false. Case counts, and
// an empty head matches every text.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Optional sign, then digits.
bool IsWholeNumberText(std::string_view s) {
  // Takes off one sign at most, so "-5" goes on as "5" while "--5" keeps a minus and fails below.
  // The test for empty comes first, since front() on an empty view is undefined. A sign has to be
  // allowed for bufferSize, whose range gives a meaning to values below 0.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  // A lone sign has become empty by now and is refused, like empty text. Everything left must be a
  // digit, so "12.0", "1e3" and "1 000" fail. No number is computed, so a long string of digits
  // passes and nothing can overflow here.
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// Holds a value against the wording of the row's range and returns an empty string if there is no
// objection, otherwise a message to show. Only the form is tested, not the bounds: under "whole
// number, 1 or more" both "0" and "-3" pass. Rows whose range opens in some other way, such as
// "true or false", "any text", "read-only" or a list of names, raise no objection whatever the
// value. The setting itself is not changed.
std::string MalformedSettingValue(const SettingHelp& help, const std::string& value) {
  // This view is narrowed from the front, step by step, until it begins with the words that name
  // the check. The row's own range stays whole, so the message can still quote it in full.
  std::string_view range = help.range;
  // The blanks around the value are dropped for the whole-number and floating-point checks, so "
  // 12 " counts as 12. The value as typed is still needed afterwards, for IsRealText and for the
  // message.
  const std::string text = Trim(value);
  // A range that opens with "empty" has two parts: what an empty value means and, after ", or ",
  // the form of any other value. For the seed, "empty, or a whole number from 0 to 4294967295" is
  // cut down to "a whole number from 0 to 4294967295". The job name's "any text, may be empty"
  // does not open with the word and skips this block.
  if (StartsWith(range, "empty")) {
    // For these settings a blank value is a proper answer and ends the check. It has to be let
    // through here, as IsWholeNumberText further down would refuse it. In rows without the opening
    // "empty", a blank value does go on and is refused where a whole number is asked for.
    if (text.empty()) return {};
    // The first ", or " decides, so the explanation of the empty value must not contain one
    // itself. In the threads row the cut falls after "the program may run on"; the "or" in "1 or
    // more" has no comma directly before it and would not match.
    const size_t other = range.find(", or ");
    // Without a second part the row does not say what form other values take, so there is nothing
    // to compare with and the text is accepted.
    if (other == std::string_view::npos) return {};
    // Five is the length of ", or " with both its spaces. Removing one character less would leave
    // a space in front, no prefix below would match, and the value would pass unchecked.
    range.remove_prefix(other + 5);
  }
  // The article stands after ", or " in some rows and at the very front in the chains row, "a
  // whole number, 1 or more". This step has to follow the cut above, because in "empty, or a
  // number between 0 and 1" the article only comes to the front then.
  if (StartsWith(range, "a ")) range.remove_prefix(2);
  // TryStrToFloat needs a place for the number it reads. Only its success is used, so limits such
  // as "between 0 and 1" are not compared here.
  double real = 0;
  bool ok = true;
  // The order of the tests matters: "number of digits" also begins with "number", so it must be
  // asked first, or the two age differences would go to TryStrToFloat and not to IsRealText.
  // "whole number" begins with neither. As examples, "2.5" for maxDropout fails the first test,
  // and "0.4" for sampledFraction reaches the third after losing its "empty, or a ". The last
  // branch leaves choices and free text unchecked.
  if (StartsWith(range, "whole number")) ok = IsWholeNumberText(text);
  else if (StartsWith(range, "number of digits")) ok = IsRealText(value);
  else if (StartsWith(range, "number")) ok = TryStrToFloat(text, real);
  else return {};
  if (ok) return {};
  // The value is quoted as typed, so blanks around it stay visible. For maxDropout and "two" the
  // message begins: maxDropout 'two' is not a valid value (whole number, 0 or more). It is a
  // warning only, which is why it also says what becomes of the setting.
  return help.key + " '" + value + "' is not a valid value (" + help.range +
         "); the setting keeps it, and the command that reads it will refuse it";
}

// Joins the row's parts into up to three sentences. For burnInTransitions the result is
// "Transitions the MCMC chain makes before it records any sample. Unit: thousands of transitions.
// Values: whole number, 0 or more."
std::string SettingHelpText(const SettingHelp& help) {
  std::string text = help.meaning + ".";
  // An empty unit adds nothing, where a bare "Unit: ." would otherwise appear. Switches such as
  // fitness have none, so their text goes straight from the meaning to "Values: true or false."
  if (!help.unit.empty()) text += " Unit: " + help.unit + ".";
  // The range appears here word for word, which ties its wording to two uses: it must read well
  // after "Values:" and still open with the words that MalformedSettingValue looks for.
  if (!help.range.empty()) text += " Values: " + help.range + ".";
  return text;
}

}  // namespace tav

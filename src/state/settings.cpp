/*
 * Keeps one table that ties each setting's batch key to its window control and to accessors for
 * its field in AppState, so settings can be read, shown and changed by name. The table is built on
 * first use and never changes afterwards; the current values live in the AppState that the caller
 * passes. The public functions resolve a SettingKey to its entry by name and then go through that
 * entry's accessors. SetSetting is the checked way in: it refuses read-only and disabled settings,
 * then hands text to TypeText and radio items to SelectRadio, which carry the side effects of a
 * change. FingerprintLines walks the same table in order to write the lines that identify a study.
 */
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "state/state.h"

namespace tav {

namespace {

// One table entry. Text and ReadOnly entries fill text, Box entries fill box, and Radio entries
// fill getRadio and setRadio; the unused accessors stay empty. Kind and accessors must agree,
// because SettingValue tests the accessors while SetSetting switches on the kind. The macros below
// initialise the members by position, so reordering them here means changing every macro.
struct Binding {
  // Filled by the macros, but moved out into Registry::keys when the registry is built; read the
  // key from there or from the caller's SettingKey, not from a resolved binding.
  SettingKey key;
  // Takes the state as an argument instead of holding a pointer, so the one table serves any
  // number of AppState objects. The returned pointer is valid as long as that state is.
  std::function<std::string*(AppState&)> text;
  std::function<bool*(AppState&)> box;
  std::function<int(const AppState&)> getRadio;
  // Casts the index to the field's enum without a range check, so the index has to name one of the
  // entry's items.
  std::function<void(AppState&, int)> setRadio;
  // Empty means that the control is enabled at all times.
  std::function<bool(const AppState&)> enabled;
  // Set by JobRadio alone; SelectRadio reads it to decide whether UpdateControlStates must follow
  // the change.
  bool runsEnablingRules = false;
};

// e: the SettingEffect of the entry (Apart(), Shown(), Derived(), Line(...)).
#define TEXT(k, w, c, e, field)                                                                          \
  Binding {                                                                                              \
    {k, w, c, SettingKind::Text, {}, {}, e}, [](AppState& s) { return &s.field; }, {}, {}, {}, {}, false \
  }
// Has the same accessor as TEXT and differs in the kind alone: SettingValue reads the field like
// any text, while SetSetting refuses it because of the kind.
#define READONLY(k, w, c, e, field)                                                                          \
  Binding {                                                                                                  \
    {k, w, c, SettingKind::ReadOnly, {}, {}, e}, [](AppState& s) { return &s.field; }, {}, {}, {}, {}, false \
  }
#define BOX(k, w, c, e, field)                                                                          \
  Binding {                                                                                             \
    {k, w, c, SettingKind::Box, {}, {}, e}, {}, [](AppState& s) { return &s.field; }, {}, {}, {}, false \
  }
// CAPTIONS: the window's item captions (Captions(...)); then the batch names.
#define RADIO(k, w, c, e, field, Enum, captions, ...)                         \
  Binding {                                                                   \
    {k, w, c, SettingKind::Radio, {__VA_ARGS__}, captions, e}, {}, {},        \
        [](const AppState& s) { return static_cast<int>(s.field); },          \
        [](AppState& s, int i) { s.field = static_cast<Enum>(i); }, {}, false \
  }

// The effects an entry states. Apart: only its own control and what it
// triggers (files, names, threads); a study does not depend on it.
SettingEffect Apart() { return {}; }
// Positional values of SettingEffect: no fingerprint, not derived, listed. ChangesOutput() is
// therefore false although the job listing shows the setting.
SettingEffect Shown() { return {"", false, true}; }
// Reaches the study through a line the study derives itself: its seed, the
// reference pedigree, the frequencies, the table's structure.
SettingEffect Derived() { return {"", true, false}; }
// Its own fingerprint line; shown in the job listing unless Unlisted.
enum Listing { Listed, Unlisted };
// The name needs the form "group.rest", since FingerprintLines selects by the part before the dot.
// A non-empty name is also what makes ChangesOutput() true. For example,
// Line("job.unsampledParents", Unlisted) gives a study line but no row in the job listing.
SettingEffect Line(const char* name, Listing listing = Listed) { return {name, false, listing == Listed}; }

template <class List>
std::vector<std::string> Captions(const List& captions) {
  return std::vector<std::string>(std::begin(captions), std::end(captions));
}
// A braced list cannot be deduced by the template above, so literal captions need this overload.
// The call's parentheses also keep the commas of the list from splitting the argument of the RADIO
// macro.
std::vector<std::string> Captions(std::initializer_list<const char*> captions) {
  return std::vector<std::string>(captions.begin(), captions.end());
}

// For the radio groups whose choice can enable or disable other controls. Without a predicate, as
// for "model" and "prior", the group itself stays enabled.
Binding JobRadio(Binding b, std::function<bool(const AppState&)> enabled = {}) {
  b.runsEnablingRules = true;
  b.enabled = std::move(enabled);
  return b;
}

// Adds a predicate but leaves runsEnablingRules false, so changing such an entry does not run the
// enabling rules again.
Binding WithEnabled(Binding b, std::function<bool(const AppState&)> enabled) {
  b.enabled = std::move(enabled);
  return b;
}

// The order of entries is the order of SettingKeys() and of the fingerprint lines, so moving an
// entry changes both. A radio's item names must stand in the order of its enum's values, because
// an item's position is cast to the enum and back.
std::vector<Binding> MakeBindings() {
  // Control names repeat between the two windows: "Edit4" is currentDirectory on Form2 and
  // columnCount on Form4. A control is identified by window and name together.
  const char* F2 = "Form2";
  const char* F4 = "Form4";
  std::vector<Binding> b = {
      JobRadio(RADIO("model", F2, "RadioGroup2", Line("job.model"), job.model, ModelType, Captions(kModelCaptions),
                     "Likelihood", "MDL")),
      JobRadio(RADIO("prior", F2, "RadioGroup4", Line("job.prior"), job.prior, PriorType, Captions(kPriorCaptions),
                     "Uniform", "EdgeCode", "BlockCode")),
      JobRadio(RADIO("inference", F2, "RadioGroup6", Line("job.inference"), job.inference, InferenceType,
                     Captions(kInferenceCaptions), "SingleEstimate", "SampleFromPosterior"),
               [](const AppState& s) { return s.controls.inferenceEnabled; }),
      JobRadio(RADIO("frequencySource", F2, "RadioGroup5", Line("job.frequencySource"), job.frequencySource,
                     FrequencySource, Captions(kFrequencySourceCaptions), "EstimateFromData", "FrequencyTable"),
               [](const AppState& s) { return s.controls.frequencySourceEnabled; }),
      WithEnabled(BOX("restrictFrequencyRange", F2, "CheckBox8", Line("job.restrictFrequencyRange"),
                      job.restrictFrequencyRange),
                  [](const AppState& s) { return s.controls.frequencyEstimationEnabled; }),
      TEXT("frequencyAgeMin", F2, "Edit1", Line("job.frequencyAgeMin"), job.frequencyAgeMin),
      TEXT("frequencyAgeMax", F2, "Edit19", Line("job.frequencyAgeMax"), job.frequencyAgeMax),
      TEXT("posteriorSampleSize", F2, "Edit2", Line("job.posteriorSampleSize"), job.posteriorSampleSize),
      TEXT("totalTransitions", F2, "Edit7", Line("job.totalTransitions"), job.totalTransitions),
      TEXT("burnInTransitions", F2, "Edit8", Line("job.burnInTransitions"), job.burnInTransitions),
      TEXT("totalInSample", F2, "Edit10", Line("job.totalInSample"), job.totalInSample),
      TEXT("ageDifferenceMin", F2, "Edit5", Line("job.ageDifferenceMin"), job.ageDifferenceMin),
      TEXT("ageDifferenceMax", F2, "Edit6", Line("job.ageDifferenceMax"), job.ageDifferenceMax),
      BOX("useSexData", F2, "CheckBox17", Line("job.useSexData"), job.useSexData),
      TEXT("maxDropout", F2, "Edit14", Line("job.maxDropout"), job.maxDropout),
      TEXT("maxMiscall", F2, "Edit15", Line("job.maxMiscall"), job.maxMiscall),
      TEXT("maxCombined", F2, "Edit16", Line("job.maxCombined"), job.maxCombined),
      TEXT("dropoutRate", F2, "Edit17", Line("job.dropoutRate"), job.dropoutRate),
      TEXT("miscallRate", F2, "Edit18", Line("job.miscallRate"), job.miscallRate),
      BOX("fitness", F2, "CheckBox1", Shown(), job.statistics.fitness),
      BOX("descendants", F2, "CheckBox2", Shown(), job.statistics.descendants),
      BOX("offspring", F2, "CheckBox6", Shown(), job.statistics.offspring),
      BOX("distance", F2, "CheckBox3", Shown(), job.statistics.distance),
      BOX("completePedigree", F2, "CheckBox4", Shown(), job.statistics.completePedigree),
      BOX("score", F2, "CheckBox15", Shown(), job.statistics.score),
      BOX("memoSummary", F2, "CheckBox5", Shown(), job.memoSummary),
      BOX("optimalBlockEstimate", F2, "CheckBox9", Line("job.optimalBlockEstimate"), job.optimalBlockEstimate),
      BOX("resultTables", F2, "CheckBox28", Apart(), job.resultTables),
      BOX("relativesTable", F2, "RelativesCheckBox", Apart(), job.relativesTable),
      RADIO("statisticsRange", F2, "RadioGroup3", Shown(), job.statisticsRange, StatisticsRange,
            Captions(kStatisticsRangeCaptions), "UseOutputFlag", "OutputAllIndividuals"),
      TEXT("bufferSize", F2, "Edit13", Shown(), job.bufferSize),
      TEXT("threads", F2, "Edit20", Apart(), job.threads),
      TEXT("chains", F2, "ChainsEdit", Apart(), job.chains),
      TEXT("jobName", F2, "Edit3", Shown(), job.jobName),
      TEXT("seed", F2, "SeedEdit", Derived(), seed),
      TEXT("unsampledParents", F2, "UnsampledEdit", Line("job.unsampledParents", Unlisted), job.unsampledParents),
      TEXT("sampledFraction", F2, "SampledFractionEdit", Derived(), sampledFraction),
      BOX("agePrior", F2, "AgePriorBox", Derived(), job.agePrior),
      BOX("marginalMissingParents", F2, "MarginalMissingBox", Derived(), job.marginalMissingParents),
      BOX("excludeRelatives", F2, "ExcludeRelativesBox", Derived(), job.excludeRelatives),
      READONLY("currentDirectory", F2, "Edit4", Shown(), currentDirectory),
      READONLY("completion", F2, "Edit11", Apart(), completion),

      BOX("siblingsByGroup", F2, "CheckBox18", Apart(), siblings.byGroup),
      RADIO("siblingsMissingGenes", F2, "RadioGroup1", Apart(), siblings.missingGenes, MissingGenes,
            Captions({"Permit missing genes", "Remove subjects with missing genes"}), "Permit", "Remove"),
      BOX("siblingsUseMinimumSize", F2, "CheckBox20", Apart(), siblings.useMinimumSize),
      TEXT("siblingsMinimumSize", F2, "Edit9", Apart(), siblings.minimumSize),
      BOX("siblingsToMemo", F2, "CheckBox21", Apart(), siblings.toMemo),
      BOX("siblingsMemoPunctuateGroups", F2, "CheckBox23", Apart(), siblings.memoPunctuateGroups),
      BOX("siblingsMemoPunctuateCohorts", F2, "CheckBox24", Apart(), siblings.memoPunctuateCohorts),
      BOX("siblingsToFile", F2, "CheckBox22", Apart(), siblings.toFile),
      BOX("siblingsFilePunctuateGroups", F2, "CheckBox25", Apart(), siblings.filePunctuateGroups),
      BOX("siblingsFilePunctuateCohorts", F2, "CheckBox26", Apart(), siblings.filePunctuateCohorts),
      BOX("siblingsGroupLabelsToMemo", F2, "CheckBox27", Apart(), siblings.groupLabelsToMemo),

      BOX("useId", F4, "CheckBox8", Derived(), layout.useId),
      TEXT("idColumn", F4, "Edit26", Derived(), layout.idColumn),
      BOX("usePedigree", F4, "CheckBox1", Derived(), layout.usePedigree),
      TEXT("pedigreeColumn", F4, "Edit13", Derived(), layout.pedigreeColumn),
      BOX("useAge", F4, "CheckBox2", Derived(), layout.useAge),
      TEXT("ageColumn", F4, "Edit14", Derived(), layout.ageColumn),
      BOX("useSex", F4, "CheckBox3", Derived(), layout.useSex),
      TEXT("sexColumn", F4, "Edit15", Derived(), layout.sexColumn),
      BOX("useGenotypes", F4, "CheckBox4", Apart(), layout.useGenotypes),
      TEXT("firstGenotypeColumn", F4, "Edit16", Apart(), layout.firstGenotypeColumn),
      TEXT("lastGenotypeColumn", F4, "Edit8", Apart(), layout.lastGenotypeColumn),
      BOX("useOutputFlag", F4, "CheckBox5", Derived(), layout.useOutputFlag),
      TEXT("outputFlagColumn", F4, "Edit17", Derived(), layout.outputFlagColumn),
      BOX("useGroup", F4, "CheckBox6", Derived(), layout.useGroup),
      TEXT("groupColumn", F4, "Edit20", Derived(), layout.groupColumn),
      TEXT("maleCode", F4, "Edit9", Derived(), layout.maleCode),
      TEXT("femaleCode", F4, "Edit10", Derived(), layout.femaleCode),
      TEXT("unknownSexCode", F4, "Edit11", Derived(), layout.unknownSexCode),
      TEXT("missingAgeCode", F4, "Edit12", Derived(), layout.missingAgeCode),
      TEXT("includeCode", F4, "Edit18", Derived(), layout.includeCode),
      BOX("useMissingAlleleCode", F4, "CheckBox7", Derived(), layout.useMissingAlleleCode),
      TEXT("missingAlleleCode", F4, "Edit19", Derived(), layout.missingAlleleCode),
      BOX("simulateErrors", F4, "CheckBox9", Line("simulation.simulateErrors", Unlisted), simulation.simulateErrors),
      TEXT("simulatedDropoutRate", F4, "Edit6", Line("simulation.dropoutRate", Unlisted),
           simulation.simulatedDropoutRate),
      TEXT("simulatedMiscallRate", F4, "Edit22", Line("simulation.miscallRate", Unlisted),
           simulation.simulatedMiscallRate),
      TEXT("simulatedMissingRate", F4, "Edit23", Line("simulation.missingRate", Unlisted),
           simulation.simulatedMissingRate),
      READONLY("recordCount", F4, "Edit3", Derived(), layout.recordCount),
      READONLY("columnCount", F4, "Edit4", Apart(), layout.columnCount),
      READONLY("dataFileName", F4, "Edit5", Apart(), layout.dataFileName),
      READONLY("secondParentColumn", F4, "Edit7", Apart(), layout.secondParentColumn),

      // RadioGroup2 of the frequency tab: index 0 stands for no selected item,
      // which has no caption.
      RADIO("frequencyFormat", F4, "RadioGroup2", Derived(), frequencyLayout.format, FrequencyTableFormat,
            Captions({"Labels below frequencies", "Labels above frequencies", "No labels (for simulations only)"}),
            "None", "LabelsBelow", "LabelsAbove", "NoLabels"),
      TEXT("syntheticLoci", F4, "Edit1", Apart(), frequencyLayout.syntheticLoci),
      TEXT("syntheticAlleles", F4, "Edit2", Apart(), frequencyLayout.syntheticAlleles),
      RADIO("syntheticDistribution", F4, "RadioGroup1", Apart(), frequencyLayout.syntheticDistribution,
            SyntheticDistribution, Captions({"Uniform", "Zipf"}), "Uniform", "Zipf"),
      READONLY("frequencyRecordCount", F4, "Edit24", Derived(), frequencyLayout.recordCount),
      READONLY("frequencyColumnCount", F4, "Edit25", Derived(), frequencyLayout.columnCount),
      READONLY("frequencyFileName", F4, "Edit21", Apart(), frequencyLayout.fileName),
  };
  return b;
}

#undef TEXT
#undef READONLY
#undef BOX
#undef RADIO

// The keys in table order and, beside each, its binding (whose own key has
// been moved into the keys); keys are looked up by name, so a copy of a key
// resolves like the registry's own.
struct Registry {
  // Parallel to bindings: keys[i] and bindings[i] describe the same setting, and byName holds that
  // shared i.
  std::vector<SettingKey> keys;
  std::vector<Binding> bindings;
  std::unordered_map<std::string, size_t> byName;
};

// The static local is initialised once, on the first call, even when several threads arrive
// together. It is const from then on, so references and pointers into it stay valid until the
// program ends.
const Registry& TheRegistry() {
  static const Registry registry = [] {
    Registry r;
    r.bindings = MakeBindings();
    for (size_t i = 0; i < r.bindings.size(); ++i) {
      // Must come before the move below, which takes the name out of the binding. emplace keeps
      // the first entry of a name, so a second entry with the same key would resolve to the first
      // one's field; keys have to be unique.
      r.byName.emplace(r.bindings[i].key.key, i);
      r.keys.push_back(std::move(r.bindings[i].key));
    }
    return r;
  }();
  return registry;
}

// Looks the entry up by key.key and ignores the other members of the key. An unknown name is a
// programming error here, hence logic_error; names typed by a user go through FindSetting first,
// which answers nullptr.
const Binding& Resolve(const SettingKey& key) {
  const Registry& r = TheRegistry();
  const auto found = r.byName.find(key.key);
  if (found == r.byName.end()) throw std::logic_error("unregistered setting " + key.key);
  return r.bindings[found->second];
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() { return TheRegistry().keys; }

// The pointer refers to the registry's own key, so the caller neither frees it nor has to copy it.
const SettingKey* FindSetting(std::string_view key) {
  const Registry& r = TheRegistry();
  const auto found = r.byName.find(std::string(key));
  return found == r.byName.end() ? nullptr : &r.keys[found->second];
}

// Read-only entries have a text accessor too and give a non-null pointer. Writing through the
// pointer skips TypeText, so a seed stored that way is not marked as pending.
std::string* TextField(AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.text ? b.text(state) : nullptr;
}

bool* BoxField(AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.box ? b.box(state) : nullptr;
}

// The enum's value as an integer, which is also the position in key.items; -1 for an entry that is
// no radio group.
int RadioIndex(const AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.getRadio ? b.getRadio(state) : -1;
}

// Picks the form by whichever accessor is filled, so text and read-only entries share the first
// branch.
std::string SettingValue(const AppState& state, const SettingKey& key) {
  AppState& s = const_cast<AppState&>(state);  // accessors are shared with the setters; nothing is written
  const Binding& b = Resolve(key);
  if (b.text) return *b.text(s);
  if (b.box) return *b.box(s) ? "true" : "false";
  // Entries with neither text nor box are radio groups, so getRadio is filled here.
  int i = b.getRadio(state);
  // An index outside the items gives an empty string. For "statisticsRange", index 1 gives
  // "OutputAllIndividuals". The names come from the caller's key, as the binding's own key was
  // emptied when the registry was built.
  return i >= 0 && i < static_cast<int>(key.items.size()) ? key.items[static_cast<size_t>(i)] : "";
}

// The predicates just read flags in state.controls. A job radio changed without SelectRadio leaves
// those flags as the last run of the enabling rules set them.
bool SettingEnabled(const AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return !b.enabled || b.enabled(state);
}

// Does not ask whether the control is enabled or the index is in range; SetSetting checks both
// before it calls this.
void SelectRadio(AppState& state, const SettingKey& key, int index) {
  const Binding& b = Resolve(key);
  if (!b.setRadio) throw std::invalid_argument("'" + key.key + "' is not a radio group");
  b.setRadio(state, index);
  // Runs after the new index is stored, so that the rules see the new choice.
  if (b.runsEnablingRules) UpdateControlStates(state.job, state.controls);
}

// Stores the text as it is, without checking that it is a number. The key must have a text
// accessor: for a box or radio key the empty std::function throws std::bad_function_call.
// Read-only keys are not refused here but in SetSetting.
void TypeText(AppState& state, const SettingKey& key, const std::string& text) {
  *Resolve(key).text(state) = text;
  // Set even when the same seed is typed again, so retyping it restarts the random sequence at the
  // next job or simulation.
  if (key.key == "seed") state.seedPending = true;
}

std::vector<std::string> FingerprintLines(const AppState& state, std::string_view group) {
  std::vector<std::string> lines;
  for (const SettingKey& key : SettingKeys()) {
    const std::string& name = key.effect.fingerprint;
    // Keeps names made of the group, a dot and something more. With group "job", "job.model"
    // passes because its character 3 is the dot; group "jo" fails there on 'b'. The length test
    // comes first, which keeps the index inside the name and also drops settings with an empty
    // fingerprint.
    if (name.size() <= group.size() || name.compare(0, group.size(), group) != 0 || name[group.size()] != '.') continue;
    // Radio items go in by index, so "BlockCode" of the prior gives "job.prior=2". Renaming an
    // item leaves the lines alone, while reordering the items changes them.
    const std::string value = key.kind == SettingKind::Radio ? IntToStr(RadioIndex(state, key))
                                                             : SettingValue(state, key);
    lines.push_back(name + "=" + value);
  }
  return lines;
}

// Every refusal is thrown before anything is written, so a failed call leaves the state unchanged.
void SetSetting(AppState& state, const SettingKey& key, const std::string& value) {
  const Binding& b = Resolve(key);
  if (key.kind == SettingKind::ReadOnly) throw std::invalid_argument("'" + key.key + "' is read-only");
  // Depends on the state at this moment: a script has to choose the model or other radio that
  // enables a control before it sets that control.
  if (!SettingEnabled(state, key)) throw std::invalid_argument("'" + key.key + "' is disabled");
  switch (key.kind) {
    case SettingKind::Text: TypeText(state, key, value); return;
    case SettingKind::Box:
      // The match is exact and case-sensitive; "True" or "1" is refused.
      if (value != "true" && value != "false")
        throw std::invalid_argument("'" + key.key + "' takes true or false, not '" + value + "'");
      *b.box(state) = value == "true";
      return;
    case SettingKind::Radio: {
      // "None" of the frequency format only shows: no item can be unselected.
      int first = key.key == "frequencyFormat" ? 1 : 0;
      // Compares with the item names, not the captions. The search for "frequencyFormat" starts at
      // 1, so "LabelsBelow" selects index 1, while "None" matches nothing and ends in the
      // exception below.
      for (size_t i = static_cast<size_t>(first); i < key.items.size(); ++i)
        if (key.items[i] == value) return SelectRadio(state, key, static_cast<int>(i));
      std::string names;
      // Starts at the same first item as the search, so the message offers just the names that
      // would be accepted.
      for (size_t i = static_cast<size_t>(first); i < key.items.size(); ++i)
        names += (names.empty() ? "" : ", ") + key.items[i];
      throw std::invalid_argument("'" + key.key + "' has no item '" + value + "' (" + names + ")");
    }
    // Already refused at the top; listed so that the switch names every SettingKind.
    case SettingKind::ReadOnly: break;
  }
}

}  // namespace tav

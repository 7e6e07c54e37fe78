#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "state/state.h"

namespace tav {

namespace {

struct Binding {
  SettingKey key;
  std::function<std::string*(AppState&)> text;
  std::function<bool*(AppState&)> box;
  std::function<int(const AppState&)> getRadio;
  std::function<void(AppState&, int)> setRadio;
  std::function<bool(const AppState&)> enabled;
  bool runsEnablingRules = false;
};

#define TEXT(k, w, c, field)                                                                          \
  Binding {                                                                                           \
    {k, w, c, SettingKind::Text, {}, {}}, [](AppState& s) { return &s.field; }, {}, {}, {}, {}, false \
  }
#define READONLY(k, w, c, field)                                                                          \
  Binding {                                                                                               \
    {k, w, c, SettingKind::ReadOnly, {}, {}}, [](AppState& s) { return &s.field; }, {}, {}, {}, {}, false \
  }
#define BOX(k, w, c, field)                                                                          \
  Binding {                                                                                          \
    {k, w, c, SettingKind::Box, {}, {}}, {}, [](AppState& s) { return &s.field; }, {}, {}, {}, false \
  }
// CAPTIONS: the window's item captions (Captions(...)); then the batch names.
#define RADIO(k, w, c, field, Enum, captions, ...)                            \
  Binding {                                                                   \
    {k, w, c, SettingKind::Radio, {__VA_ARGS__}, captions}, {}, {},           \
        [](const AppState& s) { return static_cast<int>(s.field); },          \
        [](AppState& s, int i) { s.field = static_cast<Enum>(i); }, {}, false \
  }

template <class List>
std::vector<std::string> Captions(const List& captions) {
  return std::vector<std::string>(std::begin(captions), std::end(captions));
}
std::vector<std::string> Captions(std::initializer_list<const char*> captions) {
  return std::vector<std::string>(captions.begin(), captions.end());
}

Binding JobRadio(Binding b, std::function<bool(const AppState&)> enabled = {}) {
  b.runsEnablingRules = true;
  b.enabled = std::move(enabled);
  return b;
}

Binding WithEnabled(Binding b, std::function<bool(const AppState&)> enabled) {
  b.enabled = std::move(enabled);
  return b;
}

std::vector<Binding> MakeBindings() {
  const char* F2 = "Form2";
  const char* F4 = "Form4";
  std::vector<Binding> b = {
      JobRadio(RADIO("model", F2, "RadioGroup2", job.model, ModelType, Captions(kModelCaptions), "Likelihood", "MDL")),
      JobRadio(RADIO("prior", F2, "RadioGroup4", job.prior, PriorType, Captions(kPriorCaptions), "Uniform", "EdgeCode",
                     "BlockCode")),
      JobRadio(RADIO("inference", F2, "RadioGroup6", job.inference, InferenceType, Captions(kInferenceCaptions),
                     "SingleEstimate", "SampleFromPosterior"),
               [](const AppState& s) { return s.controls.inferenceEnabled; }),
      JobRadio(RADIO("frequencySource", F2, "RadioGroup5", job.frequencySource, FrequencySource,
                     Captions(kFrequencySourceCaptions), "EstimateFromData", "FrequencyTable"),
               [](const AppState& s) { return s.controls.frequencySourceEnabled; }),
      WithEnabled(BOX("restrictFrequencyRange", F2, "CheckBox8", job.restrictFrequencyRange),
                  [](const AppState& s) { return s.controls.frequencyEstimationEnabled; }),
      TEXT("frequencyAgeMin", F2, "Edit1", job.frequencyAgeMin),
      TEXT("frequencyAgeMax", F2, "Edit19", job.frequencyAgeMax),
      TEXT("posteriorSampleSize", F2, "Edit2", job.posteriorSampleSize),
      TEXT("totalTransitions", F2, "Edit7", job.totalTransitions),
      TEXT("burnInTransitions", F2, "Edit8", job.burnInTransitions),
      TEXT("totalInSample", F2, "Edit10", job.totalInSample),
      TEXT("ageDifferenceMin", F2, "Edit5", job.ageDifferenceMin),
      TEXT("ageDifferenceMax", F2, "Edit6", job.ageDifferenceMax),
      BOX("useSexData", F2, "CheckBox17", job.useSexData),
      TEXT("maxDropout", F2, "Edit14", job.maxDropout),
      TEXT("maxMiscall", F2, "Edit15", job.maxMiscall),
      TEXT("maxCombined", F2, "Edit16", job.maxCombined),
      TEXT("dropoutRate", F2, "Edit17", job.dropoutRate),
      TEXT("miscallRate", F2, "Edit18", job.miscallRate),
      BOX("fitness", F2, "CheckBox1", job.statistics.fitness),
      BOX("descendants", F2, "CheckBox2", job.statistics.descendants),
      BOX("offspring", F2, "CheckBox6", job.statistics.offspring),
      BOX("distance", F2, "CheckBox3", job.statistics.distance),
      BOX("completePedigree", F2, "CheckBox4", job.statistics.completePedigree),
      BOX("score", F2, "CheckBox15", job.statistics.score),
      BOX("memoSummary", F2, "CheckBox5", job.memoSummary),
      BOX("optimalBlockEstimate", F2, "CheckBox9", job.optimalBlockEstimate),
      BOX("resultTables", F2, "CheckBox28", job.resultTables),
      BOX("relativesTable", F2, "RelativesCheckBox", job.relativesTable),
      RADIO("statisticsRange", F2, "RadioGroup3", job.statisticsRange, StatisticsRange,
            Captions(kStatisticsRangeCaptions), "UseOutputFlag", "OutputAllIndividuals"),
      TEXT("bufferSize", F2, "Edit13", job.bufferSize),
      TEXT("threads", F2, "Edit20", job.threads),
      TEXT("chains", F2, "ChainsEdit", job.chains),
      TEXT("jobName", F2, "Edit3", job.jobName),
      TEXT("seed", F2, "SeedEdit", seed),
      TEXT("unsampledParents", F2, "UnsampledEdit", job.unsampledParents),
      READONLY("currentDirectory", F2, "Edit4", currentDirectory),
      READONLY("completion", F2, "Edit11", completion),

      BOX("siblingsByGroup", F2, "CheckBox18", siblings.byGroup),
      RADIO("siblingsMissingGenes", F2, "RadioGroup1", siblings.missingGenes, MissingGenes,
            Captions({"Permit missing genes", "Remove subjects with missing genes"}), "Permit", "Remove"),
      BOX("siblingsUseMinimumSize", F2, "CheckBox20", siblings.useMinimumSize),
      TEXT("siblingsMinimumSize", F2, "Edit9", siblings.minimumSize),
      BOX("siblingsToMemo", F2, "CheckBox21", siblings.toMemo),
      BOX("siblingsMemoPunctuateGroups", F2, "CheckBox23", siblings.memoPunctuateGroups),
      BOX("siblingsMemoPunctuateCohorts", F2, "CheckBox24", siblings.memoPunctuateCohorts),
      BOX("siblingsToFile", F2, "CheckBox22", siblings.toFile),
      BOX("siblingsFilePunctuateGroups", F2, "CheckBox25", siblings.filePunctuateGroups),
      BOX("siblingsFilePunctuateCohorts", F2, "CheckBox26", siblings.filePunctuateCohorts),
      BOX("siblingsGroupLabelsToMemo", F2, "CheckBox27", siblings.groupLabelsToMemo),

      BOX("useId", F4, "CheckBox8", layout.useId),
      TEXT("idColumn", F4, "Edit26", layout.idColumn),
      BOX("usePedigree", F4, "CheckBox1", layout.usePedigree),
      TEXT("pedigreeColumn", F4, "Edit13", layout.pedigreeColumn),
      BOX("useAge", F4, "CheckBox2", layout.useAge),
      TEXT("ageColumn", F4, "Edit14", layout.ageColumn),
      BOX("useSex", F4, "CheckBox3", layout.useSex),
      TEXT("sexColumn", F4, "Edit15", layout.sexColumn),
      BOX("useGenotypes", F4, "CheckBox4", layout.useGenotypes),
      TEXT("firstGenotypeColumn", F4, "Edit16", layout.firstGenotypeColumn),
      TEXT("lastGenotypeColumn", F4, "Edit8", layout.lastGenotypeColumn),
      BOX("useOutputFlag", F4, "CheckBox5", layout.useOutputFlag),
      TEXT("outputFlagColumn", F4, "Edit17", layout.outputFlagColumn),
      BOX("useGroup", F4, "CheckBox6", layout.useGroup),
      TEXT("groupColumn", F4, "Edit20", layout.groupColumn),
      TEXT("maleCode", F4, "Edit9", layout.maleCode),
      TEXT("femaleCode", F4, "Edit10", layout.femaleCode),
      TEXT("unknownSexCode", F4, "Edit11", layout.unknownSexCode),
      TEXT("missingAgeCode", F4, "Edit12", layout.missingAgeCode),
      TEXT("includeCode", F4, "Edit18", layout.includeCode),
      BOX("useMissingAlleleCode", F4, "CheckBox7", layout.useMissingAlleleCode),
      TEXT("missingAlleleCode", F4, "Edit19", layout.missingAlleleCode),
      BOX("simulateErrors", F4, "CheckBox9", simulation.simulateErrors),
      TEXT("simulatedDropoutRate", F4, "Edit6", simulation.simulatedDropoutRate),
      TEXT("simulatedMiscallRate", F4, "Edit22", simulation.simulatedMiscallRate),
      TEXT("simulatedMissingRate", F4, "Edit23", simulation.simulatedMissingRate),
      READONLY("recordCount", F4, "Edit3", layout.recordCount),
      READONLY("columnCount", F4, "Edit4", layout.columnCount),
      READONLY("dataFileName", F4, "Edit5", layout.dataFileName),
      READONLY("secondParentColumn", F4, "Edit7", layout.secondParentColumn),

      // RadioGroup2 of the frequency tab: index 0 stands for no selected item,
      // which has no caption.
      RADIO("frequencyFormat", F4, "RadioGroup2", frequencyLayout.format, FrequencyTableFormat,
            Captions({"Labels below frequencies", "Labels above frequencies", "No labels (for simulations only)"}),
            "None", "LabelsBelow", "LabelsAbove", "NoLabels"),
      TEXT("syntheticLoci", F4, "Edit1", frequencyLayout.syntheticLoci),
      TEXT("syntheticAlleles", F4, "Edit2", frequencyLayout.syntheticAlleles),
      RADIO("syntheticDistribution", F4, "RadioGroup1", frequencyLayout.syntheticDistribution, SyntheticDistribution,
            Captions({"Uniform", "Zipf"}), "Uniform", "Zipf"),
      READONLY("frequencyRecordCount", F4, "Edit24", frequencyLayout.recordCount),
      READONLY("frequencyColumnCount", F4, "Edit25", frequencyLayout.columnCount),
      READONLY("frequencyFileName", F4, "Edit21", frequencyLayout.fileName),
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
  std::vector<SettingKey> keys;
  std::vector<Binding> bindings;
  std::unordered_map<std::string, size_t> byName;
};

const Registry& TheRegistry() {
  static const Registry registry = [] {
    Registry r;
    r.bindings = MakeBindings();
    for (size_t i = 0; i < r.bindings.size(); ++i) {
      r.byName.emplace(r.bindings[i].key.key, i);
      r.keys.push_back(std::move(r.bindings[i].key));
    }
    return r;
  }();
  return registry;
}

const Binding& Resolve(const SettingKey& key) {
  const Registry& r = TheRegistry();
  const auto found = r.byName.find(key.key);
  if (found == r.byName.end()) throw std::logic_error("unregistered setting " + key.key);
  return r.bindings[found->second];
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() { return TheRegistry().keys; }

const SettingKey* FindSetting(std::string_view key) {
  const Registry& r = TheRegistry();
  const auto found = r.byName.find(std::string(key));
  return found == r.byName.end() ? nullptr : &r.keys[found->second];
}

std::string* TextField(AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.text ? b.text(state) : nullptr;
}

bool* BoxField(AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.box ? b.box(state) : nullptr;
}

int RadioIndex(const AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return b.getRadio ? b.getRadio(state) : -1;
}

std::string SettingValue(const AppState& state, const SettingKey& key) {
  AppState& s = const_cast<AppState&>(state);  // accessors are shared with the setters; nothing is written
  const Binding& b = Resolve(key);
  if (b.text) return *b.text(s);
  if (b.box) return *b.box(s) ? "true" : "false";
  int i = b.getRadio(state);
  return i >= 0 && i < static_cast<int>(key.items.size()) ? key.items[static_cast<size_t>(i)] : "";
}

bool SettingEnabled(const AppState& state, const SettingKey& key) {
  const Binding& b = Resolve(key);
  return !b.enabled || b.enabled(state);
}

void SelectRadio(AppState& state, const SettingKey& key, int index) {
  const Binding& b = Resolve(key);
  if (!b.setRadio) throw std::invalid_argument("'" + key.key + "' is not a radio group");
  b.setRadio(state, index);
  if (b.runsEnablingRules) UpdateControlStates(state.job, state.controls);
}

void TypeText(AppState& state, const SettingKey& key, const std::string& text) {
  *Resolve(key).text(state) = text;
  if (key.key == "seed") state.seedPending = true;
}

void SetSetting(AppState& state, const SettingKey& key, const std::string& value) {
  const Binding& b = Resolve(key);
  if (key.kind == SettingKind::ReadOnly) throw std::invalid_argument("'" + key.key + "' is read-only");
  if (!SettingEnabled(state, key)) throw std::invalid_argument("'" + key.key + "' is disabled");
  switch (key.kind) {
    case SettingKind::Text: TypeText(state, key, value); return;
    case SettingKind::Box:
      if (value != "true" && value != "false")
        throw std::invalid_argument("'" + key.key + "' takes true or false, not '" + value + "'");
      *b.box(state) = value == "true";
      return;
    case SettingKind::Radio: {
      // "None" of the frequency format only shows: no item can be unselected.
      int first = key.key == "frequencyFormat" ? 1 : 0;
      for (size_t i = static_cast<size_t>(first); i < key.items.size(); ++i)
        if (key.items[i] == value) return SelectRadio(state, key, static_cast<int>(i));
      std::string names;
      for (size_t i = static_cast<size_t>(first); i < key.items.size(); ++i)
        names += (names.empty() ? "" : ", ") + key.items[i];
      throw std::invalid_argument("'" + key.key + "' has no item '" + value + "' (" + names + ")");
    }
    case SettingKind::ReadOnly: break;
  }
}

}  // namespace tav

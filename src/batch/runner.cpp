/*
 * Turns script lines into calls on one application state. Run takes the lines in order, splits
 * each into words and hands them to Execute, which looks the first word up in a static command
 * table, checks the number of arguments and runs the entry's function with a front end that
 * answers dialogs from the line's own path. Failures travel as exceptions to Execute, which prints
 * them and sets a flag that Run turns into the exit status. A stop request is looked for before
 * and after a line and outranks that status. The help text is built from the same command and
 * setting tables, joined with prose kept by hand.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>

#include "batch/batch.h"
#include "core/errors.h"
#include "core/text.h"

namespace tav {

namespace {

// The dialogs answered by the script: the path given with the command, or a
// cancelled dialog when there is none. Progress goes to standard error as the
// options say.
class ScriptFrontEnd : public FrontEnd {
 public:
  // The path is empty for commands that take none and for an optional path left out; the dialogs
  // then answer as cancelled. The error stream is held by reference and must outlive the front
  // end.
  ScriptFrontEnd(std::optional<std::string> path, std::ostream& err, ProgressDisplay progress)
      : path_(std::move(path)), err_(err), progress_(progress) {}
  // Ends the line of a bar that is still drawn. Execute destroys the front end before it calls
  // ReportWrittenFiles, so the "Wrote" lines start on a line of their own.
  ~ScriptFrontEnd() override {
    if (barShown_) err_ << "\n" << std::flush;
  }
  // Open and save dialogs give the same answer; the two arguments of the save dialog are ignored,
  // so a command gets the script's path exactly as it was typed.
  std::optional<std::string> ChooseOpenFile() override { return path_; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return path_; }
  // Every change of stage or percentage comes here (the samplers' Completion
  // texts too), so the bar and the lines follow the stages.
  void ShowProgress(const ProgressReport& report) override {
    if (progress_ == ProgressDisplay::None) return;
    const auto now = ProgressClock::Clock::now();
    // Stage and percentage are read before Step, because Step moves the clock to the new report
    // and the comparison below needs the old values.
    const std::string before = clock_.Stage();
    const int percentBefore = clock_.Percent();
    clock_.Step(report.stage, report.fraction, now);
    if (progress_ == ProgressDisplay::Lines) {
      // A line for a new stage, its end, and at most one a second between:
      // enough for a log, never a flood.
      const bool newStage = !lineShown_ || clock_.Stage() != before;
      // A line inside a stage needs both a changed percentage and a due time. With a line printed
      // at 40%, a report of 41% after 0.3 s prints nothing, and one of 43% after 1.2 s does. A
      // repeated percentage stays silent however long it lasts, while a new stage skips the time
      // limit.
      const bool moved = clock_.Percent() != percentBefore;
      const bool due = clock_.Percent() == 100 || now - lastLine_ >= std::chrono::seconds(1);
      if (!newStage && !(moved && due)) return;
      err_ << "Progress: " << clock_.Text() << "\n" << std::flush;
      lineShown_ = true;
      // Moves on only when a line is printed, so the second is counted from the last visible line
      // and not from the last report.
      lastLine_ = now;
      return;
    }
    // The bar is 50 cells wide, one cell for two percent: 37% gives 18 marks and 32 blanks. The
    // percentage has to lie within 0 to 100, since a negative count would turn into a huge size_t.
    const int percent = clock_.Percent();
    // The carriage return draws over the previous bar, and the escape sequence after the text
    // erases what a longer earlier text left at the end of the line.
    err_ << "\r[" << std::string(static_cast<size_t>(percent / 2), '#')
         << std::string(static_cast<size_t>(50 - percent / 2), ' ') << "] " << clock_.Text() << "\033[K" << std::flush;
    barShown_ = true;
  }
  // A status line must not be glued to the bar, so the bar's line is ended first. Clearing the
  // flag keeps the destructor from adding a second line end; a later progress report draws a new
  // bar below.
  void ShowStatus(const std::string& text) override {
    if (barShown_) err_ << "\n";
    barShown_ = false;
    err_ << text << "\n" << std::flush;
  }

 private:
  std::optional<std::string> path_;
  std::ostream& err_;
  ProgressDisplay progress_;
  // Execute makes a front end for each command, so stages, percentages and the time of the last
  // line start afresh with every command.
  ProgressClock clock_;
  bool barShown_ = false;
  // Makes the first report count as a new stage even when its stage equals the clock's initial
  // one; the starting value of lastLine_ therefore plays no part in that first line.
  bool lineShown_ = false;
  ProgressClock::Clock::time_point lastLine_{};
};

using CommandRun =
    std::function<void(AppState&, const std::vector<std::string>& args, FrontEnd& frontEnd, std::ostream& out)>;

// One row of the command table. The constructor is there so that a row can leave out the help
// line, which is then null and makes BatchHelp join the usage with CommandMeaning.
struct CommandSpec {
  CommandSpec(int minArgs_, int maxArgs_, const char* usage_, CommandRun run_, bool takesPath_,
              const char* help_ = nullptr)
      : minArgs(minArgs_), maxArgs(maxArgs_), usage(usage_), run(std::move(run_)), takesPath(takesPath_), help(help_) {}
  // Both bounds are inclusive and count the words after the command's name. Execute checks them
  // before it calls run, so the functions below index arguments up to the minimum without looking.
  int minArgs;
  int maxArgs;
  // Serves twice: as the text of a refusal for a wrong number of arguments and as the left column
  // of --help.
  const char* usage;
  CommandRun run;    // throws on failure; a ScriptRefusal is reported with the line number
  bool takesPath;    // the first argument answers the command's dialog
  const char* help;  // the line of --help, when more than the usage
};

// A line refused before anything ran: a bad key, value or argument.
class ScriptRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns a pointer into the state, or nullptr for another name. ShowCellCommand also compares the
// pointer with the data table's address to tell which table was meant.
const TextGrid* TableByName(const AppState& state, const std::string& name) {
  if (name == "data") return &state.data;
  if (name == "frequencies") return &state.frequencies;
  return nullptr;
}

// study K [PATH] [--replicates A..B]: the words after K in any order.
StudyRequest ReadStudyArguments(const std::vector<std::string>& args) {
  StudyRequest request;
  // K is always the first word, which the table's minimum of one argument guarantees; it is passed
  // on as text and not checked here.
  request.replicates = args[0];
  for (size_t k = 1; k < args.size(); ++k) {
    // A --replicates that ends the line has no value, so it fails this test and, as a word
    // starting with "--", is not taken as the folder either: it ends in the refusal. So does a
    // second folder. "study 5 out --replicates 1..3" gives K "5", folder "out" and range "1..3".
    // When the range is given twice, the last one counts.
    if (args[k] == "--replicates" && k + 1 < args.size()) request.range = args[++k];
    else if (args[k].rfind("--replicates=", 0) == 0) request.range = args[k].substr(13);
    else if (request.folder.empty() && args[k].rfind("--", 0) != 0) request.folder = args[k];
    else throw ScriptRefusal("usage: study K [PATH] [--replicates A..B]");
  }
  return request;
}

// go [--lists PATH]
void GoCommand(AppState& state, const std::vector<std::string>& args, FrontEnd& frontEnd) {
  // The table lets zero to two words through, so a single word arrives here too and is refused by
  // the size test below.
  if (args.empty()) return Button1Click(state, frontEnd);
  if (args.size() != 2 || args[0] != "--lists") throw ScriptRefusal("usage: go [--lists PATH]");
  GoOnListFile(state, frontEnd, args[1]);
}

// build-lists PATH [--offspring A..B]
void BuildListsCommand(AppState& state, const std::vector<std::string>& args, FrontEnd& frontEnd) {
  std::string range;
  // Unlike in study, the order is fixed: the path comes first and the option after it. The 12 in
  // the other form is the length of "--offspring=". Without the option the range is passed on
  // empty.
  if (args.size() == 3 && args[1] == "--offspring") range = args[2];
  else if (args.size() == 2 && args[1].rfind("--offspring=", 0) == 0) range = args[1].substr(12);
  else if (args.size() != 1) throw ScriptRefusal("usage: build-lists PATH [--offspring A..B]");
  BuildListsFile(state, frontEnd, args[0], range);
}

// Shared by study and merge-study, so both end with their summary on standard error and leave
// standard output to the memo and the show commands.
void ReportStudy(const StudyOutcome& outcome, FrontEnd& frontEnd) { frontEnd.ShowStatus(outcome.summary); }

// The options of import-data after its PATH: --format F, --delimiter D,
// --role COLUMN=ROLE, --reference-year YEAR, --missing CODE.
ImportOptions ParseImportOptions(const std::vector<std::string>& args) {
  ImportOptions options;
  // Starts behind the path and steps over an option and its value together. A flag without a value
  // steps back one first: at i = 1 the index drops to 0 and the loop's step makes it 2, the very
  // next word. Since i is at least 1, the unsigned index cannot wrap.
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (option == "--exclude-duplicates") {
      options.snp.excludeDuplicates = true;
      --i;  // a flag without a value
      continue;
    }
    // Read by each known option, so that an unknown one is named as such also
    // where it ends the line.
    auto value = [&]() -> const std::string& {
      // The lambda sees the current i by reference and returns a reference into args. The next
      // word is taken as it stands, even when it looks like an option itself.
      if (i + 1 >= args.size()) throw ScriptRefusal("import-data: " + option + " needs a value");
      return args[i + 1];
    };
    if (option == "--format") {
      const std::string& v = value();
      const std::optional<ImportFormat> format = ParseImportFormat(v);
      if (!format) throw ScriptRefusal("import-data: unknown format '" + v + "'");
      options.format = *format;
    } else if (option == "--samples") {
      options.samples = value();
    } else if (option == "--delimiter") {
      const std::string& v = value();
      const std::optional<char> d = ParseDelimiter(v);
      if (!d) throw ScriptRefusal("import-data: unknown delimiter '" + v + "'");
      options.delimiter = *d;
    } else if (option == "--role") {
      const std::string& v = value();
      // The last "=" separates, so a column name may contain one: "a=b=dam" gives column "a=b" and
      // role "dam". An empty column is refused here, whereas the role's name is passed on
      // unchecked.
      const size_t eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0) throw ScriptRefusal("import-data: --role takes COLUMN=ROLE");
      options.roles.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (option == "--reference-year") {
      const std::string& v = value();
      int32_t year = 0;
      if (!TryStrToInt(v, year)) throw ScriptRefusal("import-data: '" + v + "' is not a year");
      options.referenceYear = year;
    } else if (option == "--missing") {
      // Repeated --missing and --role options add up; of the options that hold a single value, the
      // last one counts.
      options.missingCodes.push_back(value());
    } else if (option == "--min-call-rate" || option == "--min-maf") {
      const std::string& v = value();
      double share = 0;
      // Written as a negated range test so that a NaN is refused as well, because each comparison
      // with it is false. The ends 0 and 1 are allowed.
      if (!TryStrToFloat(v, share) || !(share >= 0 && share <= 1))
        throw ScriptRefusal("import-data: " + option + " takes a number from 0 to 1, not '" + v + "'");
      (option == "--min-call-rate" ? options.snp.minCallRate : options.snp.minMaf) = share;
    } else {
      throw ScriptRefusal("import-data: unknown option '" + option + "'");
    }
  }
  return options;
}

// Edits (insert, delete, replace) from a to b, ignoring the case of letters.
size_t EditDistance(std::string_view a, std::string_view b) {
  // A single row replaces the full table: after pass i, row[j] holds the distance between the
  // first i characters of a and the first j of b. Before the first pass that is j insertions. With
  // an empty b the result is the length of a.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the value up and to the left, which the write to row[j] would otherwise destroy before
    // the next column needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The casts are needed because tolower is undefined for negative values, which a plain char
      // can hold for bytes above 127.
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The candidates are dropping a character of a, inserting one of b, and keeping or replacing
      // the pair. At this point row[j] is still the value of the previous pass and row[j - 1]
      // already that of this one.
      const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  return row[b.size()];
}

// "; did you mean 'NAME'?" for the name nearest to WORD (a name it begins, or
// one a few edits away), else nothing.
std::string Suggestion(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  // One above the largest distance accepted, since the loop compares with "less than". A word of 5
  // letters may be 2 edits away, one of 12 letters 4.
  size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
  for (const std::string& name : names) {
    // A beginning of three letters or more counts as one edit, however long the rest is; shorter
    // words go by edits alone. This test minds the case of letters, unlike EditDistance. For
    // "est", the command "set" is taken first at distance 2, then "estimate-frequencies" at 1;
    // later names with the same beginning only tie and do not replace it.
    const size_t d = word.size() >= 3 && name.rfind(word, 0) == 0 ? 1 : EditDistance(word, name);
    if (d < bestDistance) best = name, bestDistance = d;
  }
  return best.empty() ? std::string() : "; did you mean '" + best + "'?";
}

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (const auto& key : SettingKeys()) names.push_back(key.key);
  return names;
}

// Turns the null result of a failed lookup into a refusal, so set and show can use the reference
// without a test.
const SettingKey& KnownSetting(const std::string& name) {
  const SettingKey* key = FindSetting(name);
  if (!key) throw ScriptRefusal("unknown key '" + name + "'" + Suggestion(name, KeyNames()));
  return *key;
}

// A malformed number is set as typed (the job refuses it with its own
// message), with a warning at once that names the key and the value.
void SetCommand(AppState& s, const std::vector<std::string>& a, FrontEnd& f) {
  const SettingKey& key = KnownSetting(a[0]);
  // The setting's own complaint is rethrown as a refusal so that it is reported with the line
  // number; the general handler in Execute would print it without one.
  try {
    SetSetting(s, key, a[1]);
  } catch (const std::invalid_argument& e) {
    throw ScriptRefusal(e.what());
  }
  // The value is already stored here, so what follows can only warn. The line still counts as a
  // success, and --warnings-as-errors does not act on this warning.
  if (key.kind != SettingKind::Text) return;
  if (const SettingHelp* help = FindSettingHelp(key.key))
    if (const std::string problem = MalformedSettingValue(*help, a[1]); !problem.empty())
      f.ShowStatus("Warning: " + problem);
}

void ShowCellCommand(const AppState& s, const std::vector<std::string>& a, std::ostream& out) {
  int col = 0, row = 0;
  const TextGrid* table = TableByName(s, a[0]);
  // A wrong table name and a column or row that is no number get the same refusal; col and row are
  // used below only after both were read.
  if (!table || !TryStrToInt(a[1], col) || !TryStrToInt(a[2], row))
    throw ScriptRefusal("usage: show-cell data|frequencies COL ROW");
  // An imported panel's genotypes are the layout's genotype columns, two a
  // locus, as Save Data writes them: the allele codes (0 missing); the header
  // row names them as Export Data does.
  const GenotypeStore* panel = table == &s.data ? s.panel.get() : nullptr;
  // The layout's column number is text and is parsed only when a panel is present and the data
  // table was asked for, so other calls do not depend on it.
  const int first = panel ? StrToInt(s.layout.firstGenotypeColumn) : 0;
  if (panel && col >= first && col < first + 2 * panel->Loci()) {
    // Loci count from 1 and take two columns each. With first = 5 and 10 loci the panel covers
    // columns 5 to 24; column 8 is 3 past the start, so it is locus 3 / 2 + 1 = 2 and, the offset
    // being odd, its second allele.
    const int32_t locus = (col - first) / 2 + 1;
    const bool second = (col - first) % 2 == 1;
    std::string text;
    if (row == 0) {
      text = panel->Locus(locus).name + (second ? "_b" : "_a");
    } else if (row >= 1 && row <= panel->Individuals()) {
      const IntPair p = panel->Alleles(row, locus);
      text = PanelCellText(second ? p.second : p.first);
    }
    // A row that is neither the header nor an individual of the panel leaves the text empty and
    // prints an empty line; it is no failure.
    out << text << "\n" << std::flush;
    return;
  }
  out << table->Cell(col, row) << "\n" << std::flush;
}

// export-pedigree FILE --format F, the flag before or after the file.
void ExportPedigreeCommand(AppState& s, const std::vector<std::string>& a) {
  // The table demands exactly three words, so all three indexes exist. In "--format colony
  // out.txt" the file is the third word, in "out.txt --format colony" the first. The format's name
  // is handed on unchecked.
  if (a[0] == "--format") ExportPedigree(s, a[2], a[1]);
  else if (a[1] == "--format") ExportPedigree(s, a[0], a[2]);
  else throw ScriptRefusal("usage: export-pedigree FILE --format plink-fam|three-column|colony|franz");
}

// Every command of a script, in the order of --help: the settings and cell
// commands first, then the others by name.
const std::vector<std::pair<std::string, CommandSpec>>& Commands() {
  using Args = const std::vector<std::string>&;
  // Built at the first call and kept until the program ends, so the entries Execute and BatchHelp
  // refer to stay valid. Being a vector, it keeps the written order, which also settles ties in
  // Suggestion.
  static const std::vector<std::pair<std::string, CommandSpec>> commands = {
      {"set",
       {2, 2, "set KEY VALUE", [](AppState& s, Args a, FrontEnd& f, std::ostream&) { SetCommand(s, a, f); }, false,
        "set KEY VALUE            set a field, box (true/false) or radio group (item name)"}},
      {"show",
       {1, 1, "show KEY",
        [](AppState& s, Args a, FrontEnd&, std::ostream& out) {
          // Goes to the output stream that also carries the memo's lines, while status texts,
          // warnings and errors go to the error stream. The flush keeps the output in step with
          // the memo for a reader on a pipe.
          out << SettingValue(s, KnownSetting(a[0])) << "\n" << std::flush;
        },
        false, "show KEY                 print the value of a setting or read-only field"}},
      {"show-cell",
       {3, 3, "show-cell data|frequencies COL ROW",
        [](AppState& s, Args a, FrontEnd&, std::ostream& out) { ShowCellCommand(s, a, out); }, false,
        "show-cell TABLE COL ROW  print one cell of data or frequencies"}},
      {"add-synthetic",
       {0, 0, "add-synthetic", [](AppState& s, Args, FrontEnd&, std::ostream&) { AddSyntheticFrequencies(s); }, false}},
      {"cd",
       {1, 1, "cd DIR", [](AppState& s, Args a, FrontEnd&, std::ostream&) { ChangeCurrentDirectory(s, a[0]); }, false}},
      {"check-data", {0, 0, "check-data", [](AppState&, Args, FrontEnd&, std::ostream&) {}, false}},
      {"estimate-frequencies",
       {0, 0, "estimate-frequencies", [](AppState& s, Args, FrontEnd&, std::ostream&) { EstimateFrequencies(s); },
        false}},
      {"estimate-errors",
       {1, 2, "estimate-errors PATH [--apply]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          // Any other second word is refused before the estimation starts; after this test two
          // arguments can only mean --apply, which is why the next line just counts them.
          if (a.size() == 2 && a[1] != "--apply") throw ScriptRefusal("usage: estimate-errors PATH [--apply]");
          f.ShowStatus(EstimateErrorRatesCommand(s, a[0], a.size() == 2));
        },
        false}},
      {"export-data",
       {1, 1, "export-data PATH", [](AppState& s, Args, FrontEnd& f, std::ostream&) { ExportDataFile(s, f); }, true}},
      {"compare-pedigree",
       {0, 1, "compare-pedigree [FILE]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          f.ShowStatus(CompareWithPedigree(s, a.empty() ? "" : a[0]));
        },
        false}},
      {"export-pedigree",
       {3, 3, "export-pedigree FILE --format plink-fam|three-column|colony|franz",
        [](AppState& s, Args a, FrontEnd&, std::ostream&) { ExportPedigreeCommand(s, a); }, false}},
      {"go",
       {0, 2, "go [--lists PATH]", [](AppState& s, Args a, FrontEnd& f, std::ostream&) { GoCommand(s, a, f); }, false}},
      // ---- split candidate screen: lists of offspring ranges, merged, then go --lists ----
      {"build-lists",
       {1, 3, "build-lists PATH [--offspring A..B]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) { BuildListsCommand(s, a, f); }, false}},
      {"save-genotypes",
       {1, 1, "save-genotypes PATH",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) { SaveGenotypesFile(s, f, a[0]); }, false}},
      {"merge-lists",
       {2, 1 << 20, "merge-lists OUT PATH...",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          // The first word is the output and the rest are the inputs; the minimum of two arguments
          // ensures at least one input. The upper bound of 1 << 20 stands for practically no
          // limit.
          MergeListsFiles(s, f, a[0], {a.begin() + 1, a.end()});
        },
        false}},
      {"import-data",
       {1, 99,
        "import-data PATH [--format F] [--delimiter D] [--role COLUMN=ROLE]... [--reference-year YEAR] [--missing CODE]..."
        " [--min-call-rate R] [--min-maf F] [--exclude-duplicates] [--samples SHEET]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) { ImportDataFile(s, f, ParseImportOptions(a)); }, true}},
      {"marker-statistics",
       {0, 1, "marker-statistics [PATH]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          // An absent path is passed as an empty optional, which keeps it distinct from a path
          // that was given.
          MarkerStatisticsFile(s, f, a.empty() ? std::nullopt : std::optional<std::string>(a[0]));
        },
        false}},
      {"merge-study",
       {2, 1 << 20, "merge-study OUT PATH...",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          ReportStudy(MergeStudyFolders(s, a[0], {a.begin() + 1, a.end()}), f);
        },
        false}},
      {"open-data",
       {1, 1, "open-data PATH", [](AppState& s, Args, FrontEnd& f, std::ostream&) { LoadDataTableFile(s, f); }, true}},
      {"open-frequencies",
       {1, 1, "open-frequencies PATH",
        [](AppState& s, Args, FrontEnd& f, std::ostream&) { LoadFrequencyTableFile(s, f); }, true}},
      {"relabel-data",
       {0, 0, "relabel-data", [](AppState& s, Args, FrontEnd&, std::ostream&) { RelabelDataColumns(s); }, false}},
      {"relabel-frequencies",
       {0, 0, "relabel-frequencies", [](AppState& s, Args, FrontEnd&, std::ostream&) { RelabelFrequencyTable(s); },
        false}},
      {"save-data",
       {1, 1, "save-data PATH", [](AppState& s, Args, FrontEnd& f, std::ostream&) { SaveDataGrid(s, f); }, true}},
      {"save-memo",
       {1, 1, "save-memo PATH", [](AppState& s, Args, FrontEnd& f, std::ostream&) { SaveMemoForm(s, f); }, true}},
      {"save-results",
       {1, 1, "save-results DIR", [](AppState& s, Args a, FrontEnd&, std::ostream&) { SaveResults(s, a[0]); }, false}},
      {"save-report",
       {0, 1, "save-report [PATH]",
        [](AppState& s, Args a, FrontEnd&, std::ostream&) { SaveReport(s, a.empty() ? "" : a[0]); }, false}},
      {"save-relatives",
       {0, 1, "save-relatives [PATH]",
        [](AppState& s, Args a, FrontEnd&, std::ostream&) { SaveRelatives(s, a.empty() ? "" : a[0]); }, false}},
      {"siblings",
       {0, 1, "siblings [PATH]", [](AppState& s, Args, FrontEnd& f, std::ostream&) { Button2Click(s, f); }, true}},
      {"simulate",
       {0, 0, "simulate", [](AppState& s, Args, FrontEnd&, std::ostream&) { SimulateGeneticData(s); }, false}},
      {"study",
       {1, 4, "study K [PATH] [--replicates A..B]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) { ReportStudy(RunStudy(s, f, ReadStudyArguments(a)), f); },
        false}},
      {"estimate-sampled-fraction",
       {0, 1, "estimate-sampled-fraction [PILOTS]",
        [](AppState& s, Args a, FrontEnd& f, std::ostream&) {
          f.ShowStatus(EstimateSampledFractionOfParents(s, f, a.empty() ? "" : a[0]));
        },
        false}},
      {"suggest-tolerance",
       {0, 0, "suggest-tolerance",
        [](AppState& s, Args, FrontEnd& f, std::ostream&) {
          // One status call per line, so each suggestion ends up on a line of its own on standard
          // error.
          for (const std::string& line : SuggestSettings(s)) f.ShowStatus(line);
        },
        false}},
  };
  return commands;
}

// What each command does, for --help: the window's button or menu item.
const char* CommandMeaning(const std::string& name) {
  // Holds the texts for commands whose table entry has no help line. A new command needs an entry
  // here or a help line there; without either, --help shows its usage alone.
  static const std::map<std::string, const char*> meanings = {
      {"open-data", "read a data table file (\"Open Data File\")"},
      {"relabel-data", "label the data table's columns (\"Relabel Columns\")"},
      {"open-frequencies", "read an allele frequency file"},
      {"relabel-frequencies", "label the allele frequency table (\"Relabel\")"},
      {"add-synthetic", "fill the allele frequency table with synthetic frequencies (\"Add to Table\")"},
      {"simulate", "simulate genotypes through the reference pedigree"},
      {"go", "run one reconstruction job (\"Go\"); its result tables by ID as \"Wrote PATH\" lines on stderr"},
      {"siblings", "search single cohorts for full-sibling groups; PATH receives them"},
      {"save-data", "save the data table (\".dat\" added to a name without extension)"},
      {"save-memo", "save the memo (\".txt\" added to a name without extension)"},
      {"save-results", "copy the latest job's result tables into DIR (created when missing)"},
      {"compare-pedigree",
       "compare the latest job's pedigree with FILE (ID, dam, sire) or the data's pedigree columns"},
      {"export-pedigree", "write the latest job's assigned pedigree by ID for another program"},
      {"save-report", "write the latest job's report, one HTML file (default JOBNAME_report.html)"},
      {"save-relatives", "write the latest job's relationship likelihoods to PATH (default JOBNAME_relatives.csv)"},
      {"cd", "change the current directory, where result files go"},
      {"import-data",
       "read delimited text with a header, FRANz input, Genepop, VCF/BCF or PLINK files into the data table"},
      {"export-data", "write the data table as CSV (\".csv\" added to a name without extension)"},
      {"estimate-frequencies", "fill the allele frequency table with frequencies estimated from the data"},
      {"check-data", "check the data before a job: each problem a \"Warning: \" line"},
      {"estimate-errors", "dropout and miscall rates per locus from the last job's confident assignments, as CSV"},
      {"suggest-tolerance",
       "set the error-tolerance maxima from the loci and the error rates, after a job the sampled fraction of "
       "parents, with missing genotypes the untyped-parent rule, without ages the rule that excludes likelier "
       "relatives"},
      {"estimate-sampled-fraction",
       "set the sampled fraction of parents from pilot studies whose replicates are assigned as many links as the "
       "last job"},
      {"study", "a simulation study of K replicates against the reference pedigree"},
      {"build-lists", "the candidate lists of the current job for offspring A..B into a list file (a split screen)"},
      {"save-genotypes",
       "write the imported SNP panel as a genotype store file, which import-data opens memory-mapped"},
      {"merge-lists", "join the list files of offspring ranges into OUT; go --lists OUT runs the job on them"},
      {"merge-study", "join replicate ranges of one study into OUT"},
      {"marker-statistics",
       "marker statistics per locus as CSV (default JOBNAME_markers.csv), after a job with the mismatches per locus"},
  };
  auto it = meanings.find(name);
  return it == meanings.end() ? nullptr : it->second;
}

}  // namespace

BatchRunner::BatchRunner(std::ostream& out, std::ostream& err, RunnerOptions options)
    : out_(out), err_(err), options_(options) {
  // The listener is set before StartUp so that memo lines written while starting are printed too.
  // It captures this, so the runner has to stay at its address for as long as the memo can call
  // it.
  state_.memo.SetListener([this](const std::string& line) { out_ << line << "\n" << std::flush; });
  StartUp(state_);
  // Set after StartUp so that the command line has the last word over any value StartUp may leave
  // there; a script can still change it with set.
  if (!options_.threads.empty()) state_.job.threads = options_.threads;
}

// Used for lines at fault themselves, such as a bad quote, name or argument. Going through Fail,
// it also counts towards the exit status.
void BatchRunner::Refuse(int lineNumber, const std::string& reason) {
  Fail("line " + std::to_string(lineNumber) + ": " + reason);
}

void BatchRunner::Fail(const std::string& message, const std::string& cause) {
  // Message and cause may quote words of the script, so control characters are escaped before they
  // reach the terminal.
  err_ << "Error: " << EscapeControlCharacters(message) << "\n";
  if (!cause.empty()) err_ << "  Cause: " << EscapeControlCharacters(cause) << "\n";
  err_ << std::flush;
  // Nothing clears this flag again, so with keepGoing one failed line among many successful ones
  // still makes Run return kExitCommandFailed.
  failed_ = true;
}

// Needs at least one word, which Run checks. False means that the command was refused or failed; a
// job ended by a stop request returns true and is left to Run. Name and argument count are checked
// before anything touches the state.
bool BatchRunner::Execute(const std::vector<std::string>& words, int lineNumber) {
  const std::string& name = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const auto it = std::find_if(Commands().begin(), Commands().end(),
                               [&name](const auto& command) { return command.first == name; });
  if (it == Commands().end()) {
    std::vector<std::string> names;
    for (const auto& command : Commands()) names.push_back(command.first);
    Refuse(lineNumber, "unknown command '" + name + "'" + Suggestion(name, names));
    return false;
  }
  const CommandSpec& command = it->second;
  if (static_cast<int>(args.size()) < command.minArgs || static_cast<int>(args.size()) > command.maxArgs) {
    Refuse(lineNumber, std::string("usage: ") + command.usage);
    return false;
  }
  // go stays as designed; only --warnings-as-errors checks the data before the job.
  if ((name == "check-data" || (name == "go" && options_.warningsAsErrors)) && !WarnAboutData(name)) return false;
  // Siblings is the one command whose path is both a dialog answer and optional; without it the
  // path stays empty and its dialog counts as cancelled. The other path-taking commands require at
  // least one argument.
  std::optional<std::string> path;
  if (command.takesPath && !args.empty()) path = args[0];
  bool ok = true;
  {
    // The inner block ends the front end's life before the written files are reported, so that a
    // drawn bar is closed first.
    ScriptFrontEnd frontEnd(path, err_, options_.progress);
    // The handlers run from the special to the general. std::exception must stay last, because it
    // would also catch ScriptRefusal, losing the line number, and bad_alloc, losing the command's
    // name.
    try {
      command.run(state_, args, frontEnd, out_);
    } catch (const EJobStopped&) {
      // The memo has the line; Run ends the script on the stop request.
    } catch (const ScriptRefusal& e) {
      Refuse(lineNumber, e.what());
      ok = false;
    } catch (const JobError& e) {
      Fail(e.what(), e.cause());
      ok = false;
    } catch (const std::bad_alloc&) {
      Fail("Out of memory in the command " + name);
      ok = false;
    } catch (const std::exception& e) {
      Fail(e.what());
      ok = false;
    }
  }
  // Also runs after a failure, so files the command had recorded before it failed are still named.
  ReportWrittenFiles();
  return ok;
}

void BatchRunner::ReportWrittenFiles() {
  for (const std::string& path : state_.wroteFiles) err_ << "Wrote " << path << "\n";
  if (!state_.wroteFiles.empty()) err_ << std::flush;
  // Emptied so that the next command reports just its own files.
  state_.wroteFiles.clear();
}

// Called both after a command and before a line that has not begun, so the number can name a line
// that did not run. SIGINT, signal 2, gives 130. The result replaces the failure status, even when
// an earlier line failed under keepGoing.
int BatchRunner::Interrupted(int lineNumber) {
  // Read once the stop request was seen, so whoever requests the stop must have stored the
  // signal's number by then.
  const int signal = state_.stop.signal.load();
  err_ << "Stopped: interrupted by " << SignalName(signal) << " at line " << lineNumber
       << ", the rest of the script was not run.\n"
       << std::flush;
  return 128 + signal;
}

// Holds the whole work of check-data, whose table entry runs an empty function, and the check
// ahead of go. With warnings but without warningsAsErrors it returns true and sets no failure, so
// the script can still end with status 0. A go whose data raise no warning prints nothing here.
bool BatchRunner::WarnAboutData(const std::string& command) {
  const StringArray warnings = CheckDataTable(state_);
  for (const std::string& w : warnings) err_ << "Warning: " << EscapeControlCharacters(w) << "\n";
  if (warnings.empty() && command == "check-data") err_ << "Check Data found no problem in the data.\n";
  err_ << std::flush;
  if (warnings.empty() || !options_.warningsAsErrors) return true;
  // Carries no line number; Run's closing message names the line.
  Fail(IntToStr(static_cast<long long>(warnings.size())) + " warnings about the data with --warnings-as-errors");
  // Tells Run to end the script even with keepGoing, which a plain failure would not do.
  stopped_ = true;
  return false;
}

int BatchRunner::Run(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // Blank lines and comments are counted too, so the number matches the line in the script as an
    // editor shows it.
    const int lineNumber = static_cast<int>(i) + 1;
    // Catches a request that came before the first line or while no command was running, so that
    // no further command starts.
    if (state_.stop.requested.load()) return Interrupted(lineNumber);
    // The trimmed copy only decides whether to skip the line; SplitWords gets the original. A "#"
    // marks a comment only as the first character that is not blank.
    std::string trimmed = Trim(lines[i]);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    std::vector<std::string> words;
    std::string error;
    bool succeeded = true;
    if (!SplitWords(lines[i], words, error)) {
      Refuse(lineNumber, error);
      succeeded = false;
    } else if (!words.empty()) {
      succeeded = Execute(words, lineNumber);
    }
    // Checked before the failure below, so a stop that also made the command fail is reported as
    // an interruption. It is needed for the last line as well, after which the check at the top of
    // the loop does not run again.
    if (state_.stop.requested.load()) return Interrupted(lineNumber);
    // With keepGoing the loop goes on after an ordinary failure and the status is settled at the
    // end; stopped_ overrides that.
    if (!succeeded && (!options_.keepGoing || stopped_)) {
      err_ << "Stopped: line " << lineNumber
           << " failed, the rest of the script was not run (--keep-going runs every line).\n"
           << std::flush;
      break;
    }
  }
  // The flag belongs to the runner and not to this call, so a further Run on the same runner would
  // also report an earlier failure.
  return failed_ ? kExitCommandFailed : kExitSuccess;
}

// The lists of commands, column roles and settings come from the tables the program works with, so
// a new entry shows up by itself. The flags, exit statuses and longer explanations are literal
// text and must be changed along with the code they describe.
std::string BatchHelp() {
  std::ostringstream h;
  h << "usage: tavolin-batch [FLAGS] [SCRIPT]      commands from SCRIPT, or standard input when absent or \"-\"\n"
       "       tavolin-batch [FLAGS] -c 'CMD; CMD'  commands from the argument, separated by \";\"\n\n"
       "flags:\n"
       "  --keep-going  after a failed command go on with the next (by default the script ends there)\n"
       "  --progress    plain progress lines (stage, percentage, time left) on standard error, also when it\n"
       "                is not a terminal; without it a terminal shows a progress bar\n"
       "  --threads N   use N threads for the work that draws nothing (the setting \"threads\"; by default\n"
       "                every CPU the program may run on); results are the same for every N; also --threads=N\n"
       "  --warnings-as-errors  go checks the data first; a warning of check-data or go ends the script\n"
       "                with status 1 before the job (without it, check-data only warns and go runs as designed)\n"
       "  --version     print the version and exit\n"
       "  --help, -h    print this text and exit\n"
       "  --            the next word is the script, even when it starts with \"-\"\n"
       "flags may come before or after the script.\n\n"
       "exit status:\n"
       "  0  every command succeeded\n"
       "  1  a command failed (standard error says which line)\n"
       "  2  the script could not be read, or the arguments are wrong\n"
       "  130, 143  SIGINT or SIGTERM stopped the running job at a sample boundary (files consistent,\n"
       "            one memo line) and the rest of the script was not run; a second signal\n"
       "            does the same, a third ends at once; a command blocked opening a named pipe ends\n\n"
       "commands:\n";
  for (const auto& [name, command] : Commands()) {
    // These lines bring their own meaning and are padded by hand to the column computed below.
    if (command.help) {
      h << "  " << command.help << "\n";
      continue;
    }
    // The meaning starts 25 characters after the start of the usage: "cd DIR" has 6 characters and
    // gets 19 blanks. A usage of 23 or more gets two blanks and pushes its meaning to the right.
    const std::string usage = command.usage;
    h << "  " << usage;
    if (const char* meaning = CommandMeaning(name))
      h << std::string(usage.size() < 23 ? 25 - usage.size() : 2, ' ') << meaning;
    h << "\n";
  }
  h << "\nsimulation studies:\n"
       "  suggest-tolerance        the three error-tolerance maxima from the number of loci and the two\n"
       "                           rates (95th and 99th percentiles of a Poisson count); says why on stderr\n"
       "  study K [PATH] [--replicates A..B]  (also --replicates=A..B)\n"
       "                           K replicates (or A..B of them): genotypes simulated through the data\n"
       "                           table's reference pedigree with the frequency table (and the simulated\n"
       "                           errors when simulateErrors is true), the job run on each, the assigned\n"
       "                           parents compared with the reference; replicate r draws from a stream\n"
       "                           derived from the seed and r. PATH (created when missing) receives\n"
       "                           replicates.csv, replicate_calibration.csv, calibration.csv,\n"
       "                           summary.csv and settings.txt (the settings fingerprint)\n"
       "  merge-study OUT PATH...  joins replicate ranges of one study into OUT, refusing different\n"
       "                           settings, a replicate in two folders or a missing one; OUT's files equal\n"
       "                           those of the study run in one process\n";
  // The import options listed here repeat by hand what ParseImportOptions accepts, so a new option
  // has to be added in both places.
  h << "\ncheck-data writes each problem of the data as a \"Warning: \" line to standard error, or \"Check Data\n"
       "found no problem in the data.\" when there is none; two-allele data of 20 loci or more are also\n"
       "checked as SNPs (call rates per sample and SNP, minor allele frequency, Hardy-Weinberg outliers,\n"
       "duplicate samples) and, after a job, loci whose mismatch rate among assignments of probability\n"
       "0.95 or more stands out (binomial test, Bonferroni). set warns at once of a number field given a\n"
       "value that is no number; an unknown command or key is refused naming the nearest one.\n"
       "import-data reads delimited text with a header row (comma, semicolon, tab or blanks, detected),\n"
       "FRANz input or Genepop files, and converts them into the data table (each conversion one memo line):\n"
       "  --format auto|delimited|franz|genepop|vcf|plink|raw|store\n"
       "                                          the file's format (default: detected; .vcf, .vcf.gz and .bcf\n"
       "                                          are vcf, .bed and .ped plink, .raw raw, .tgs store)\n"
       "  --delimiter comma|semicolon|tab|blanks  the delimiter of delimited text (default: detected)\n"
       "  --role COLUMN=ROLE                      a column (header name or number) takes ROLE\n"
       "  --reference-year YEAR                   ages = YEAR - birth year (default: the latest birth year)\n"
       "  --missing CODE                          a missing allele code besides NA, ?, empty, 0, -9\n"
       "  --min-call-rate R                       exclude SNPs, then samples, typed in less than the share R\n"
       "  --min-maf F                             exclude two-allele loci of a minor allele frequency below F\n"
       "  --exclude-duplicates                    exclude the later sample of each duplicate pair (near-identical\n"
       "                                          genotypes); each filter one memo line with its counts\n"
       "  --samples SHEET                         a SNP panel's sample sheet (delimited text with a header:\n"
       "                                          id and any of sex, birth year or age, dam, sire, group,\n"
       "                                          flag), joined to the genotypes by ID in any order\n"
       "SNP panels (vcf: the GT field of VCF, VCF.gz or BCF, read through htslib; plink: .bed with its .bim\n"
       "and .fam, or .ped with its .map; raw: PLINK .raw or a 0/1/2 matrix with an ID column, counting\n"
       "copies of the second allele) are held packed, 2 bits a genotype, not as table cells.\n"
       "column roles and the header names that detect them (case-insensitive, blanks _ . - ignored):\n";
  // Two roles get an extra remark because a list of header names does not describe how they are
  // found: allele columns take any other name, genotype columns are told by their cells.
  for (const auto& [role, names] : ColumnRoleTable()) {
    h << "  " << ColumnRoleName(role) << ":";
    for (const std::string& n : names) h << " " << n;
    if (role == ColumnRole::Allele)
      h << " any other name; two columns a locus (L1_a/L1_b, L1.1/L1.2, L1a/L1b, one name twice)";
    if (role == ColumnRole::Genotype) h << " one column a locus (120/122, 120-122, 120|122), detected from the cells";
    h << "\n";
  }
  h << "\nkeys (window.control: default), then the window's caption and what the setting means:\n";
  // A fresh state that does not go through StartUp, so the values shown are the built-in defaults,
  // whatever --threads or a script has set.
  const AppState defaults;
  for (const auto& key : SettingKeys()) {
    h << "  " << key.key << "  (" << key.window << "." << key.control;
    if (key.kind == SettingKind::ReadOnly) h << ", read-only";
    h << "): ";
    // Text values are quoted so that an empty default or blanks at its ends stay visible; boxes
    // and radio groups print bare.
    if (key.kind == SettingKind::Text || key.kind == SettingKind::ReadOnly)
      h << "\"" << SettingValue(defaults, key) << "\"";
    else h << SettingValue(defaults, key);
    if (key.kind == SettingKind::Radio) {
      h << " [";
      for (size_t i = 0; i < key.items.size(); ++i) h << (i ? ", " : "") << key.items[i];
      h << "]";
    }
    h << "\n";
    // Keys without a help entry end with the line above.
    if (const SettingHelp* help = FindSettingHelp(key.key))
      h << "      \"" << help->caption << "\": " << SettingHelpText(*help) << "\n";
  }
  return h.str();
}

std::string BatchVersion() { return std::string("tavolin-batch ") + ProgramVersion() + "\n"; }

}  // namespace tav

// The desktop program's windows over the application state: the frame TForm1
// with its menu, the job control window TForm2, the memo window TForm3, the
// data window TForm4 and the About box TForm5. Nothing here computes: every
// control writes into the AppState at once, every button runs a command of
// state/state.h, and the windows redraw from the state after each command.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QGroupBox>
#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/state.h"

class QButtonGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QChart;
class QChartView;
class QValueAxis;
class QTableWidget;
class QStandardItemModel;
class QTableView;
class QTextBrowser;
class QTextCursor;
class QLineEdit;
class QUrl;

namespace tav {

// Said in the status bar from Stop until the job has ended.
inline constexpr const char* kStopping = "Stopping at the next sample...";
// Said in Go's tooltip and the status bar while a job runs.
inline constexpr const char* kGoRefused = "A job is running: Go is refused until it has ended.";

// A command of state/state.h as the windows run it.
using Command = std::function<void(AppState&, FrontEnd&)>;

// ---- desktop conventions -------------------------------------------------------
// The kinds of file the dialogs offer; each has its filters and its own last folder.
enum class FileKind { DataTable, FrequencyTable, Text, Csv };
// The kind's filters, then "All Files (*)".
QStringList FileFilters(FileKind kind);
// The kind of a save dialog from its default extension ("dat", "txt", "csv").
FileKind SaveFileKind(const std::string& defaultExtension);
// The folder of the file last chosen in a dialog of KIND (QSettings), or empty.
QString LastFolder(FileKind kind);
void RememberFolder(FileKind kind, const QString& chosenFile);
// Shrinks WINDOW to the available geometry of its screen and moves it inside,
// whatever the scale factor; its pages scroll for the rest.
void FitToScreen(QWidget* window);
// The frame's geometry and state (and a plain window's geometry) kept under
// NAME between runs in QSettings; restoring also fits the window to the screen.
void RestoreWindow(QMainWindow* window, const QString& name);
void SaveWindow(const QMainWindow* window, const QString& name);
void RestoreGeometry(QWidget* window, const QString& name);
void SaveGeometry(const QWidget* window, const QString& name);
// The setting's meaning, unit and values for its control and its label.
QString SettingToolTip(const std::string& key);

// ---- dialogs ------------------------------------------------------------------
// What the windows ask the user. The defaults show QFileDialog / QMessageBox;
// tests answer them instead.
struct Dialogs {
  // nullopt when cancelled.
  std::function<std::optional<std::string>(QWidget* parent, FileKind kind)> openFile;
  std::function<std::optional<std::string>(QWidget* parent, const std::string& title,
                                           const std::string& defaultExtension)>
      saveFile;
  // A failure: TITLE "Error" for a job's catch-all (DETAIL its cause), the
  // application title for every other failure (DETAIL empty).
  std::function<void(QWidget* parent, const std::string& title, const std::string& text, const std::string& detail)>
      showMessage;
  // A question answered by ACCEPT or "Cancel"; true for ACCEPT. Left empty,
  // every question counts as accepted.
  std::function<bool(QWidget* parent, const std::string& title, const std::string& text, const std::string& detail,
                     const std::string& accept)>
      confirm;
  // The folder for the results ("Change..."); nullopt when cancelled.
  std::function<std::optional<std::string>(QWidget* parent)> chooseFolder;
  // The preview of an import, whose roles and options the user may change;
  // false when cancelled. Left empty, the import goes on as read.
  std::function<bool(QWidget* parent, SourceTable& table, ImportOptions& options,
                     std::optional<ImportedData>& converted)>
      reviewImport;
  // A finding that is no failure (Check Data found nothing): an information
  // box. Left empty, showMessage says it.
  std::function<void(QWidget* parent, const std::string& title, const std::string& text)> inform;
  // The preview of a SNP panel's import: the sample sheet (and reference
  // year) chosen into OPTIONS; false when cancelled. Left empty, the import
  // goes on without a sheet.
  std::function<bool(QWidget* parent, const std::string& path, ImportOptions& options)> reviewPanelImport;
};
Dialogs DefaultDialogs();
// The preview dialog of an import: the first rows with a role picker per
// column, the delimiter (which reads the file again), the reference year and
// the extra missing allele codes.
bool ShowImportPreview(QWidget* parent, SourceTable& table, ImportOptions& options,
                       std::optional<ImportedData>& converted);
// The preview of a panel's import: the file, the sample sheet to join (typed
// or chosen) and the reference year of its birth years.
bool ShowPanelImportPreview(QWidget* parent, const std::string& path, ImportOptions& options);
// The box DefaultDialogs shows: TITLE, TEXT, DETAIL as detailed text, one OK button.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& title, const std::string& text,
                                            const std::string& detail);

// The FrontEnd of the commands: the dialogs, and the completion and progress
// hooks the frame supplies (show the text, let pending events run).
class QtFrontEnd : public FrontEnd {
 public:
  QtFrontEnd(QWidget* parent, const Dialogs& dialogs, FileKind openKind,
             std::function<void(const std::string&)> onCompletion,
             std::function<void(const ProgressReport&)> onProgress = {});
  std::optional<std::string> ChooseOpenFile() override;
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& defaultExtension) override;
  void ShowCompletion(const std::string& completion) override;
  void ShowStatus(const std::string& text) override;
  std::function<void(const std::string&)> onStatus;  // the frame's status bar
  void ShowProgress(const ProgressReport& report) override;
  bool ReviewImport(SourceTable& table, ImportOptions& options, std::optional<ImportedData>& converted) override;
  bool ReviewPanelImport(const std::string& path, ImportOptions& options) override;

 private:
  QWidget* parent_;
  const Dialogs& dialogs_;
  FileKind openKind_;
  std::function<void(const std::string&)> onCompletion_;
  std::function<void(const ProgressReport&)> onProgress_;
};

// ---- building blocks ----------------------------------------------------------
// A captioned group of exclusive radio items, numbered from 0; -1 is no item.
class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);  // does not emit itemClicked
  QStringList Items() const;

 signals:
  void itemClicked(int index);  // by the user only

 private:
  QButtonGroup* buttons_;
};

// A read-only view of a TextGrid: row 0 is the header row, column 0 the label
// column, the data cells are the table's cells.
class TextGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // SHOWN, when given, gives the text of data cell (col, row) in place of the
  // cell itself (the imported name of an ID); the tooltip then holds the cell.
  using ShownCell = std::function<std::string(int col, int row)>;
  TextGridModel(const TextGrid& grid, QObject* parent = nullptr, ShownCell shown = {});
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Reload();  // the grid changed: redraw from it
  // The data table of a SNP panel: past the grid's columns one column a
  // locus shows the genotypes as allele pairs ("A/G"), read from the store
  // as they are drawn.
  void ShowPanel(const std::shared_ptr<const GenotypeStore>* panel);

 private:
  const GenotypeStore* Panel() const { return panel_ && *panel_ ? panel_->get() : nullptr; }
  const TextGrid& grid_;
  const std::shared_ptr<const GenotypeStore>* panel_ = nullptr;
  ShownCell shown_;
};
// The table view of a grid (object name NAME): fixed header row and label
// column, not editable.
QTableView* MakeGridView(const QString& name, TextGridModel* model, QWidget* parent);

// Binds every control of one window's settings (SettingKeys() of WINDOW) to the
// state: edits, ticks and radio clicks go into the state at once and CHANGED
// runs; Refresh() shows the state's values and enabled states.
class SettingBinder {
 public:
  SettingBinder(AppState& state, QWidget* form, const std::string& window, std::function<void()> changed);
  void Refresh();

 private:
  struct Bound;
  AppState& state_;
  std::vector<std::shared_ptr<Bound>> bound_;
};

// ---- the windows --------------------------------------------------------------
// "ControlForm": the job page and the hidden sibling-group page.
class TForm2 : public QWidget {
  Q_OBJECT
 public:
  TForm2(AppState& state, QWidget* parent = nullptr);
  void Refresh();  // fields, enabled states, the Go button
  // Shows the running sampler's completion and the Go button at once.
  void ShowCompletion(const std::string& completion);
  // Shows the "Single Cohort Sibling Groups" tab (hidden until asked for) and
  // brings it to the front.
  void ShowSiblingPage();

 private:
  QWidget* MakeJobPage();
  QWidget* MakeSiblingPage();
  void RefreshGo();  // Go disabled, Stop enabled while the state's job or search runs
  AppState& state_;
  std::unique_ptr<SettingBinder> binder_;
};

// "MemoForm": the memo, append-only.
class TForm3 : public QWidget {
  Q_OBJECT
 public:
  TForm3(const Memo& memo, QWidget* parent = nullptr);
  void Refresh();  // appends the lines added since the last refresh

 private:
  const Memo& memo_;
  QPlainTextEdit* memo1_;
  size_t shown_ = 0;
};

// "DataForm": data table, allele frequency table, hidden synthetic tab.
class TForm4 : public QWidget {
  Q_OBJECT
 public:
  TForm4(AppState& state, QWidget* parent = nullptr);
  void Refresh();       // fields and enabled states
  void RefreshGrids();  // both grids
  // The "Marker Statistics" tab shows the report (marker_page.cpp).
  void ShowMarkerStatistics(const MarkerReport& report);

 private:
  QWidget* MakeDataPage();
  QWidget* MakeFrequencyPage();
  QWidget* MakeMarkerPage();
  AppState& state_;
  std::unique_ptr<SettingBinder> binder_;
  TextGridModel* dataModel_;
  TextGridModel* frequencyModel_;
};

// "About".
class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
};

// ---- the Results window --------------------------------------------------------
// The pedigree table of a job as a model: one row per individual, the table's
// columns (PedigreeTableHeader) as text, cached once per Load so that sorting
// and filtering 20,000 rows stay instant. Qt::UserRole gives the cell as a
// number (NaN for text and empty cells); kFrequencyRole the bar length (0..1)
// of a frequency column, invalid elsewhere.
class ResultsTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kFrequencyRole = Qt::UserRole + 1;
  explicit ResultsTableModel(QObject* parent = nullptr);
  void Load(std::shared_ptr<const ResultTable> table);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  double Number(int row, int column) const;  // NaN when not a number
  bool IsFrequencyColumn(int column) const;

 private:
  std::shared_ptr<const ResultTable> table_;
  QStringList header_;           // in words
  QStringList names_;            // the CSV column names
  std::vector<QString> cells_;   // row-major
  std::vector<double> numbers_;  // row-major, NaN when not a number
  std::vector<uint8_t> frequencyColumn_;
};

// The assigned pedigree: the full view laid out by Graphviz's dot
// (LayOutWithDot; generations by age, LayOutPedigree, where dot cannot run),
// or a focus on one individual with its ancestors and descendants
// (LayOutFocus). Wheel zooms about the cursor, dragging pans, a click selects
// an individual, highlights its parents and offspring and scrolls its parents
// into view; a double click asks to focus there. Draws only what is in view.
class PedigreeDiagramView : public QWidget {
  Q_OBJECT
 public:
  explicit PedigreeDiagramView(QWidget* parent = nullptr);
  void Load(std::shared_ptr<const ResultTable> table);
  void Select(int record);      // 0 clears
  void ShowRecord(int record);  // selects it and brings it to the middle, readable (the full view if not drawn)
  void ShowFocus(int record, int generations);  // the focus view of record
  void ShowFull();                              // back to the full view
  int Focus() const { return focus_; }          // the focused record, 0 in the full view
  bool UsesDot() const { return usesDot_; }     // the full view is Graphviz's layout
  // Pans (at this zoom) the least that shows record and its parents.
  void BringParentsIntoView(int record);
  int Selected() const { return selected_; }
  void ZoomBy(double factor);
  void FitAll();
  // The record drawn at a point of the widget, 0 for none.
  int RecordAt(const QPointF& point) const;
  // The whole diagram as a PNG (at most maxSide pixels on its longer side) or SVG.
  bool ExportPng(const QString& path, int maxSide = 8192) const;
  bool ExportSvg(const QString& path) const;
  QSizeF SceneSize() const;
  double Scale() const { return scale_; }

 signals:
  void selected(int record);
  void focusRequested(int record);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Draw(QPainter& painter, const QRectF& sceneRect) const;
  QPointF NodeCentre(int record) const;
  std::shared_ptr<const ResultTable> table_;
  std::shared_ptr<const DiagramLayout> layout_;  // what is drawn: full_ or a focus
  std::shared_ptr<const DiagramLayout> full_;
  bool usesDot_ = false;
  int focus_ = 0;
  double scale_ = 1.0;
  QPointF offset_;  // widget position of the scene origin
  QPointF pressAt_, pressOffset_;
  bool dragged_ = false;
  bool fitted_ = true;  // the view shows FitAll's scale: a resize fits again
  int selected_ = 0;
};

// Plots of a study and of several chains, from the core's numbers.
// Ticks of AXIS at TICKS (its range too when WIDEN), labels with their decimals.
void SetRoundTicks(QValueAxis* axis, const AxisTicks& ticks, bool widen);
QChart* AccuracyChart(const std::vector<ReplicateScore>& replicates);      // exactly right, recall, precision
QChart* CalibrationChart(const std::vector<ReplicateScore>& replicates);   // fraction right, diagonal, counts
QChart* ChainTracesChart(const ChainDiagnostics& diagnostics);             // one score line per chain
QTableWidget* ChainDiagnosticsTable(const ChainDiagnostics& diagnostics);  // a row per chain and "all"

// "StudyForm" (View, "Simulation Study"): K, a replicate range and a folder
// for RunStudy, Run and Stop (wired by the frame), progress and the plots of
// the last study.
class StudyForm : public QWidget {
  Q_OBJECT
 public:
  explicit StudyForm(QWidget* parent = nullptr);
  StudyRequest Request() const;
  void SetRunning(bool running);
  void ShowProgress(double fraction);
  void ShowStudy(const std::vector<ReplicateScore>& scores, const QString& summary);

 private:
  QChartView* accuracy_;
  QChartView* calibration_;
};

// "ResultsForm": the latest job's pedigree table (sortable, filterable, with
// frequency bars), its pedigree diagram, and plots: the distribution of the
// assigned pairs' frequencies, the score trace of the job's score file (a
// chain's burn-in marked) and the mismatches per locus.
class ResultsForm : public QWidget {
  Q_OBJECT
 public:
  // saveFile asks where an export goes (nullopt when cancelled).
  ResultsForm(
      std::function<std::optional<std::string>(const std::string& title, const std::string& extension)> saveFile,
      QWidget* parent = nullptr);
  // Shows a job's results; directory holds its files (for the score file).
  void Load(std::shared_ptr<const ResultTable> table, const std::string& directory);
  std::shared_ptr<const ResultTable> Table() const { return table_; }
  // The "Chains" page: the diagnostics of a job of several chains (null: none).
  void ShowChains(std::shared_ptr<const ChainDiagnostics> diagnostics);
  std::shared_ptr<const ChainDiagnostics> Chains() const { return chains_; }
  // The "Study calibration" page: the calibration plot of the last study (null: none).
  void ShowStudy(const std::vector<ReplicateScore>* scores);
  // How the pages beyond the table run the state's commands (the frame's
  // command boundary) and read what they keep.
  void SetCommands(std::function<void(const Command&, FileKind)> run, const AppState* state);
  // The "Relatives" page: the latest job's relationship likelihoods, computed
  // at the first showing; the "Comparison" page: the latest comparison.
  void LoadRelatives();
  void ShowRelatives();
  void ShowComparison();
  // "Save Report..." of the table page.
  void SaveReportAsked();

 private:
  QWidget* MakeRelativesPage();
  QWidget* MakeComparisonPage();
  QWidget* MakeTablePage();
  QWidget* MakeDiagramPage();
  QWidget* MakePlotsPage();
  void LoadPlots(const std::string& directory);
  void Export(bool svg);
  std::function<std::optional<std::string>(const std::string&, const std::string&)> saveFile_;
  std::shared_ptr<const ResultTable> table_;
  ResultsTableModel* model_;
  PedigreeDiagramView* diagram_;
  QLabel* diagramInfo_;
  QWidget* plots_;
  QWidget* chainsPage_;
  QWidget* studyPage_;
  std::shared_ptr<const ChainDiagnostics> chains_;
  std::function<void(const Command&, FileKind)> run_;
  const AppState* state_ = nullptr;
  QStandardItemModel* relativesModel_ = nullptr;
  QStandardItemModel* comparisonModel_ = nullptr;
  QLabel* relativesNote_ = nullptr;
  QChartView* comparisonChart_ = nullptr;
};

// "User Guide" (Help menu, F1): the guide with its pictures and a search field.
class GuideWindow : public QWidget {
  Q_OBJECT
 public:
  explicit GuideWindow(QWidget* parent = nullptr);
  bool Loaded() const;  // the guide's text was found in the resources
  // The next (BACKWARD: the previous) match of TEXT, wrapping around once.
  bool Find(const QString& text, bool backward = false);
  // Scrolls to the heading whose anchor is that of HEADING (its text or its
  // "#anchor"); the top when there is none. False when not found.
  bool ShowSection(const QString& heading);
  // Scrolls to the settings-table row of KEY. False when there is none.
  bool ShowSetting(const QString& key);
  QTextBrowser* Browser() const { return browser_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Every picture at most as wide as the text's room, its proportions kept.
  void FitPictures();
  void ScrollTo(const QTextCursor& cursor);
  void FollowLink(const QUrl& url);
  QTextBrowser* browser_;
  QLineEdit* search_;
  QLabel* status_;
};

// "What's This?" links of the settings: "guide:setting/KEY" and
// "guide:section/HEADING"; ShowGuideLink opens the guide there.
QString GuideLinkForSetting(const std::string& key);
void ShowGuideLink(GuideWindow& guide, const QString& link);

// "MainForm": the frame, its menu and the command boundary.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  TForm1(AppState& state, Dialogs dialogs = DefaultDialogs(), QWidget* parent = nullptr);
  ~TForm1() override;
  TForm2* Form2() const { return form2_; }
  TForm3* Form3() const { return form3_; }
  TForm4* Form4() const { return form4_; }
  TForm5* Form5() const { return form5_; }
  ResultsForm* Results() const { return results_; }
  StudyForm* Study() const { return study_; }
  // "Run" of the study window: RunStudy with its request at the command boundary.
  void RunStudyWindow();
  // The user guide's window, made at its first use.
  GuideWindow* Guide();
  // Help > User Guide (F1): the guide in front, at SECTION (a heading's text;
  // empty: the top).
  void ShowGuide(const QString& section);
  QString ActiveWindowSection() const;
  QMdiArea* MdiArea() const { return mdi_; }
  QMdiSubWindow* SubWindowOf(QWidget* form) const;
  // True once a close arrived during a job: the job is being ended and the
  // frame closes when it has returned.
  bool QuitRequested() const { return quitRequested_; }
  // Runs one command at the command boundary: failures go to a message box,
  // then every window redraws from the state. An open dialog of the command
  // offers files of OPENKIND.
  void RunCommand(const Command& command, FileKind openKind = FileKind::DataTable);
  // "Import Data" (menu and button): after an import the data window comes to
  // the front (maximised when the window in front was), showing the table.
  void ImportData();
  // The first show: at the geometry of the last run when one was saved, else
  // maximised on its screen.
  void ShowAtStart();
  // Button1 of ControlForm: refused while a job runs; asks first when Check
  // Data finds a problem ("Run anyway") and when the job would replace the
  // result files of an earlier job of its name ("Replace").
  void Go();
  // "Stop" (and Esc): the running job or sibling search ends at its next
  // sample boundary; nothing while none runs.
  void Stop();
  // "Check Data": what it found in a message box.
  void CheckData();
  void EstimateErrors();
  // "Change..." beside "Current Directory": the folder for the results.
  void ChangeDirectory();
  // The command behind Go, Button1Click; tests put a scripted job here.
  void SetJobCommand(Command job) { jobCommand_ = std::move(job); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Closing a child window only hides it (the View menu shows it again): the
  // windows live as long as the frame.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void BuildStatusBar();
  void WireButtons();
  void RefreshAll();
  void RefreshFields();
  void ShowCompletion(const std::string& completion);
  void ShowProgress(const ProgressReport& report);
  void Maximise(QWidget* form);
  // After a command: the files it added in the status bar, and a job's new
  // results in the Results window, which comes to the front.
  void ShowWrittenFiles();
  void ShowNewResults();
  bool ConfirmGo();

  AppState& state_;
  Dialogs dialogs_;
  QMdiArea* mdi_;
  TForm2* form2_;
  TForm3* form3_;
  TForm4* form4_;
  TForm5* form5_;
  ResultsForm* results_;
  StudyForm* study_;
  GuideWindow* guide_ = nullptr;
  QLabel* progressText_;
  QProgressBar* progressBar_;
  ProgressClock progressClock_;
  Command jobCommand_ = Button1Click;
  bool quitRequested_ = false;
};

}  // namespace tav

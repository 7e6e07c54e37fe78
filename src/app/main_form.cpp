// "MainForm": the frame with its child windows, the menu, the buttons' wiring
// and the command boundary (failures to message boxes, redraw after each
// command, the running job and a close during it).
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

#include <filesystem>
#include <stdexcept>

#include "app/app.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace tav {

namespace {

// Builds the main window with its child windows, menu, status bar and button wiring, and runs what
// the user starts. Most menu items and buttons that work on data lead to RunCommand, which hands
// the shared state and a front end to a command, turns exceptions into messages and redraws the
// windows. Go and RunStudyWindow wrap it with what a job needs before and after. While a job runs,
// its reports come back through ShowCompletion and ShowProgress, which process pending events;
// this is how Stop and a close of the frame get through, both as a request to the job.
const char* kApplicationTitle = "Tavolin";

}  // namespace

TForm1::TForm1(AppState& state, Dialogs dialogs, QWidget* parent)
    : QMainWindow(parent), state_(state), dialogs_(std::move(dialogs)) {
  setObjectName("Form1");
  // "Tavolin" stays the title also while a child window is maximised (Qt would
  // add " - [CHILD]").
  setWindowTitle(kApplicationTitle);
  connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
    if (title != kApplicationTitle) setWindowTitle(kApplicationTitle);
  });
  mdi_ = new QMdiArea(this);
  // Without scroll bars, tiling windows whose minimum sizes add up to more
  // than the area resizes the frame past the screen; with them the area scrolls.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  form2_ = new TForm2(state_);
  form3_ = new TForm3(state_.memo);
  form4_ = new TForm4(state_);
  form5_ = new TForm5(this);
  results_ = new ResultsForm([this](const std::string& title, const std::string& extension) {
    return dialogs_.saveFile(this, title, extension);
  });
  results_->SetCommands([this](const Command& command, FileKind kind) { RunCommand(command, kind); }, &state_);
  study_ = new StudyForm;
  for (QWidget* form : {static_cast<QWidget*>(form2_), static_cast<QWidget*>(form3_), static_cast<QWidget*>(form4_)}) {
    QMdiSubWindow* sub = mdi_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->installEventFilter(this);
    sub->resize(form->size());
    sub->show();
  }
  // The Results window waits, hidden, for the first job with result tables.
  QMdiSubWindow* resultsSub = mdi_->addSubWindow(results_);
  resultsSub->setAttribute(Qt::WA_DeleteOnClose, false);
  resultsSub->installEventFilter(this);
  resultsSub->resize(results_->size());
  resultsSub->hide();
  QMdiSubWindow* studySub = mdi_->addSubWindow(study_);
  studySub->setAttribute(Qt::WA_DeleteOnClose, false);
  studySub->installEventFilter(this);
  studySub->resize(study_->size());
  studySub->hide();
  BuildMenu();
  BuildStatusBar();
  WireButtons();
  resize(902, 633);
  RestoreWindow(this, "MainForm");
  RestoreGeometry(form5_, "About");
  // Start-up: the data table's designed shape, the job control window in
  // front, the current directory and the enabling rules.
  state_.data.Resize(5, 2);
  Maximise(form2_);
  StartUp(state_);
  RefreshAll();
  // "What's This?" on a window's buttons and empty places tells which window it
  // is and links to its section of the guide.
  const std::pair<QWidget*, const char*> sections[] = {{form2_, "The job control window"},
                                                       {form3_, "The memo window"},
                                                       {form4_, "The data window"},
                                                       {results_, "The Results window"},
                                                       {study_, "The Simulation Study window"}};
  for (const auto& [form, section] : sections)
    form->setWhatsThis(
        QString("<p>%1.</p><p><a href=\"guide:section/%1\">More in the User Guide</a></p>").arg(section));
  // The settings' "What's This?" texts link to the guide: their clicks come here.
  for (QWidget* widget : findChildren<QWidget*>())
    if (widget->whatsThis().contains("guide:")) widget->installEventFilter(this);
}

TForm1::~TForm1() = default;

// Gives null for a form without a sub-window. Maximise uses the result as it is, so it takes only
// forms that the constructor put into mdi_.
QMdiSubWindow* TForm1::SubWindowOf(QWidget* form) const {
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == form) return sub;
  return nullptr;
}

void TForm1::Maximise(QWidget* form) {
  QMdiSubWindow* sub = SubWindowOf(form);
  // Also shows a hidden window, which is how Results, Simulation Study and windows the user closed
  // come back.
  sub->showMaximized();
  mdi_->setActiveSubWindow(sub);
}

void TForm1::BuildMenu() {
  // Captions carry their mnemonic ("&"); without it they are the designed texts.
  struct MenuAction {
    const char* menu;
    const char* caption;
    const char* name;
    std::function<void(TForm1&)> run;
    QList<QKeySequence> keys;
  };
  const MenuAction actions[] = {
      {"&File",
       "&Open Data File...",
       "OpenDataFile1",
       [](TForm1& f) { f.RunCommand(LoadDataTableFile); },
       {QKeySequence::Open}},
      {"&File",
       "Open &Frequency File...",
       "OpenFrequencyFile1",
       [](TForm1& f) { f.RunCommand(LoadFrequencyTableFile, FileKind::FrequencyTable); },
       {}},
      {"&File",
       "&Import Data...",
       "ImportData1",
       [](TForm1& f) { f.ImportData(); },
       {QKeySequence(Qt::CTRL | Qt::Key_I)}},
      {"&File",
       "&Export Data...",
       "ExportData1",
       [](TForm1& f) { f.RunCommand(ExportDataFile, FileKind::Csv); },
       {QKeySequence(Qt::CTRL | Qt::Key_E)}},
      {"&File", "Save &Data Grid", "SaveDataGrid1", [](TForm1& f) { f.RunCommand(SaveDataGrid); }, {}},
      {"&File",
       "Save &Memo Form",
       "SaveMemoForm1",
       [](TForm1& f) { f.RunCommand(SaveMemoForm); },
       {QKeySequence::Save}},
      {"&File", "E&xit", "Exit1", [](TForm1& f) { f.close(); }, {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
      {"&View", "&Control Form", "ControlForm1", [](TForm1& f) { f.Maximise(f.form2_); }, {}},
      {"&View", "&Data Form", "DataForm1", [](TForm1& f) { f.Maximise(f.form4_); }, {}},
      {"&View", "&Memo Form", "MemoForm1", [](TForm1& f) { f.Maximise(f.form3_); }, {}},
      {"&View", "&Results", "Results1", [](TForm1& f) { f.Maximise(f.results_); }, {}},
      {"&View", "Simulation St&udy", "SimulationStudy1", [](TForm1& f) { f.Maximise(f.study_); }, {}},
      {"&View", "C&ascade", "Cascade1", [](TForm1& f) { f.mdi_->cascadeSubWindows(); }, {}},
      {"&View", "&Tile", "Tile1", [](TForm1& f) { f.mdi_->tileSubWindows(); }, {}},
      {"&View",
       "&Single Cohort Sibling Groups",
       "SiblingGroups1",
       [](TForm1& f) {
         f.form2_->ShowSiblingPage();
         f.Maximise(f.form2_);
       },
       {}},
      {"&Job", "&Go", "Go1", [](TForm1& f) { f.Go(); }, {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}},
      {"&Job", "&Stop", "Stop1", [](TForm1& f) { f.Stop(); }, {QKeySequence(Qt::Key_Escape)}},
      {"&Job", "Check &Data", "CheckData1", [](TForm1& f) { f.CheckData(); }, {}},
      {"&Job", "&Estimate Error Rates...", "EstimateErrors1", [](TForm1& f) { f.EstimateErrors(); }, {}},
      {"&Job", "C&hange Current Directory...", "ChangeDirectory1", [](TForm1& f) { f.ChangeDirectory(); }, {}},
      {"&Help",
       "&User Guide",
       "UserGuide1",
       [](TForm1& f) { f.ShowGuide(f.ActiveWindowSection()); },
       {QKeySequence(Qt::Key_F1)}},
      {"&Help",
       "&What's This?",
       "WhatsThis1",
       [](TForm1&) { QWhatsThis::enterWhatsThisMode(); },
       {QKeySequence(Qt::SHIFT | Qt::Key_F1)}},
      {"&Help",
       "&About",
       "About1",
       [](TForm1& f) {
         if (f.form5_->isVisible()) return;
         FitToScreen(f.form5_);
         f.form5_->show();
       },
       {}},
  };
  QMenu* menu = nullptr;
  for (const MenuAction& a : actions) {
    if (!menu || menu->title() != a.menu) {
      menu = menuBar()->addMenu(a.menu);
      menu->setObjectName(QString(a.menu).remove('&'));
    }
    QAction* action = menu->addAction(a.caption);
    action->setObjectName(a.name);
    action->setShortcuts(a.keys);
    connect(action, &QAction::triggered, this, [this, run = a.run] { run(*this); });
  }
}

// A job's stage, percentage and time left beside the status bar's messages.
void TForm1::BuildStatusBar() {
  progressText_ = new QLabel;
  progressText_->setObjectName("ProgressText");
  progressBar_ = new QProgressBar;
  progressBar_->setObjectName("ProgressBar");
  progressBar_->setRange(0, 100);
  progressBar_->setMaximumWidth(160);
  progressBar_->setVisible(false);
  statusBar()->addPermanentWidget(progressText_);
  statusBar()->addPermanentWidget(progressBar_);
}

void TForm1::WireButtons() {
  struct ButtonCommand {
    QWidget* form;
    const char* button;
    Command run;
    FileKind openKind = FileKind::DataTable;
  };
  const ButtonCommand buttons[] = {
      {form4_, "Button1", LoadDataTableFile},
      {form4_, "Button2", [](AppState& s, FrontEnd&) { RelabelDataColumns(s); }},
      {form4_, "Button4", [](AppState& s, FrontEnd&) { SimulateGeneticData(s); }},
      {form4_, "Button3", LoadFrequencyTableFile, FileKind::FrequencyTable},
      {form4_, "Button5", [](AppState& s, FrontEnd&) { RelabelFrequencyTable(s); }},
      {form4_, "Button6", [](AppState& s, FrontEnd&) { AddSyntheticFrequencies(s); }},
      {form2_, "Button2", Button2Click},
      {form4_, "ExportButton", ExportDataFile, FileKind::Csv},
      {form4_, "EstimateButton", [](AppState& s, FrontEnd&) { EstimateFrequencies(s); }},
      {form2_, "EstimateFractionButton",
       [](AppState& s, FrontEnd& f) { f.ShowStatus(EstimateSampledFractionOfParents(s, f, "")); }},
      {form2_, "SuggestButton",
       [](AppState& s, FrontEnd& f) {
         std::string status;
         for (const std::string& line : SuggestSettings(s)) status += (status.empty() ? "" : "; ") + line;
         f.ShowStatus(status);
       }},
  };
  for (const ButtonCommand& b : buttons)
    connect(b.form->findChild<QPushButton*>(b.button), &QPushButton::clicked, this,
            [this, run = b.run, kind = b.openKind] { RunCommand(run, kind); });
  connect(form2_->findChild<QPushButton*>("Button1"), &QPushButton::clicked, this, [this] { Go(); });
  for (const char* stop : {"StopButton", "SiblingStopButton"})
    connect(form2_->findChild<QPushButton*>(stop), &QPushButton::clicked, this, [this] { Stop(); });
  connect(form4_->findChild<QPushButton*>("CheckButton"), &QPushButton::clicked, this, [this] { CheckData(); });
  connect(form4_->findChild<QPushButton*>("ImportButton"), &QPushButton::clicked, this, [this] { ImportData(); });
  connect(form4_->findChild<QPushButton*>("MarkerStatisticsButton"), &QPushButton::clicked, this, [this] {
    RunCommand([this](AppState& s, FrontEnd& f) {
      const MarkerReport report = ComputeMarkerReport(s);
      form4_->ShowMarkerStatistics(report);
      f.ShowStatus(report.summary);
    });
  });
  connect(form4_->findChild<QPushButton*>("MarkerSaveButton"), &QPushButton::clicked, this, [this] {
    RunCommand(
        [](AppState& s, FrontEnd& f) {
          if (const std::optional<std::string> path = f.ChooseSaveFile("Save Marker Statistics", "csv"))
            MarkerStatisticsFile(s, f, path);
        },
        FileKind::Csv);
  });
  connect(study_->findChild<QPushButton*>("StudyRunButton"), &QPushButton::clicked, this, [this] { RunStudyWindow(); });
  connect(study_->findChild<QPushButton*>("StudyStopButton"), &QPushButton::clicked, this, [this] { Stop(); });
  connect(form2_->findChild<QPushButton*>("ChangeDirectoryButton"), &QPushButton::clicked, this,
          [this] { ChangeDirectory(); });
}

// The guide is made on first use, so guide_ is null until then. Its saved geometry is restored
// that once; later calls return the window as the user left it.
GuideWindow* TForm1::Guide() {
  if (!guide_) {
    guide_ = new GuideWindow(this);
    RestoreGeometry(guide_, "UserGuide");
  }
  return guide_;
}

// The guide's section of the window in front: F1 opens the guide there.
QString TForm1::ActiveWindowSection() const {
  QMdiSubWindow* active = mdi_->activeSubWindow();
  QWidget* form = active ? active->widget() : nullptr;
  if (form == form2_) {
    // This window has a section per page, chosen by tab index, so moving its tabs needs a change
    // here. With no active sub-window the method returns an empty name.
    auto* pages = form2_->findChild<QTabWidget*>("PageControl1");
    return pages && pages->currentIndex() == 1 ? "The full-sibling search" : "The job control window";
  }
  if (form == form4_) return "The data window";
  if (form == form3_) return "The memo window";
  if (form == results_) return "The Results window";
  if (form == study_) return "The Simulation Study window";
  return QString();
}

void TForm1::ShowGuide(const QString& section) {
  GuideWindow* guide = Guide();
  // Only a hidden guide is fitted to the screen; an open one keeps its place and is just brought
  // to the front.
  if (!guide->isVisible()) {
    FitToScreen(guide);
    guide->show();
  }
  guide->raise();
  guide->activateWindow();
  guide->ShowSection(section);
}

void TForm1::ShowAtStart() {
  if (QSettings().contains("windows/MainForm/geometry")) {
    show();
    return;
  }
  // Without a window manager (a bare X server) only the geometry maximises.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  showMaximized();
}

void TForm1::ImportData() {
  // An import appends its memo lines; a cancelled or failed one appends none.
  const size_t before = state_.memo.Lines().size();
  RunCommand([](AppState& s, FrontEnd& e) { ImportDataFile(s, e, {}); });
  if (state_.memo.Lines().size() == before) return;
  QMdiSubWindow* active = mdi_->activeSubWindow();
  QMdiSubWindow* data = SubWindowOf(form4_);
  if (active && active->isMaximized()) {
    Maximise(form4_);
  } else {
    data->show();
    mdi_->setActiveSubWindow(data);
  }
}

// Runs one command to its end before returning. What the command throws is caught here, the
// special types before std::exception, so a caller learns of a failure only from what the command
// left behind, as RunStudyWindow does from its summary.
void TForm1::RunCommand(const Command& command, FileKind openKind) {
  QtFrontEnd frontEnd(
      this, dialogs_, openKind, [this](const std::string& completion) { ShowCompletion(completion); },
      [this](const ProgressReport& report) { ShowProgress(report); });
  frontEnd.onStatus = [this](const std::string& text) { statusBar()->showMessage(QString::fromStdString(text)); };
  // After a close during a job the failure is the job being ended: no box.
  auto fail = [this](const std::string& title, const std::string& text, const std::string& detail) {
    // Redrawn before the message goes up, so the windows behind it already show the state the
    // command left.
    RefreshAll();
    // A control character (a NUL of a file's name) is shown escaped, not cut or raw.
    if (!quitRequested_)
      dialogs_.showMessage(this, title, EscapeControlCharacters(text), EscapeControlCharacters(detail));
  };
  // A stop request older than this command is not for it.
  ClearStopRequest(state_);
  try {
    command(state_, frontEnd);
  } catch (const EJobStopped& e) {
    // Stopped as asked: the memo has the line, the status bar repeats it.
    RefreshAll();
    statusBar()->showMessage(QString::fromStdString(e.what()), 10000);
    ClearStopRequest(state_);
    RefreshAll();
    // Leaves before ShowWrittenFiles, whose message would replace the one about the stop.
    return;
  } catch (const JobError& e) {
    fail("Error", e.what(), e.cause());
  } catch (const std::exception& e) {
    fail(kApplicationTitle, e.what(), "");
  } catch (...) {
    fail(kApplicationTitle, "Unknown failure", "");
  }
  RefreshAll();
  // Reached after a failure too, so files written before it are still named.
  ShowWrittenFiles();
}

void TForm1::ShowWrittenFiles() {
  if (state_.wroteFiles.empty()) return;
  QStringList names;
  for (const std::string& path : state_.wroteFiles) names << QString::fromStdString(path);
  // Emptied once named, or the next command would report the same files again.
  state_.wroteFiles.clear();
  statusBar()->showMessage("Wrote " + names.join(", "), 15000);
}

void TForm1::ShowNewResults() {
  if (state_.chainDiagnostics != results_->Chains()) results_->ShowChains(state_.chainDiagnostics);
  // A job that ended without result tables (failed, stopped, or none asked
  // for) leaves no earlier job's results on show as if they were its own.
  if (!state_.results) {
    if (results_->Table()) results_->Load(nullptr, "");
    return;
  }
  // A table already on show is neither loaded again nor brought to the front.
  if (state_.results == results_->Table()) return;
  // The directory is that of the first result file, so /data/run1/out.txt gives /data/run1; the
  // current directory stands in when none is listed.
  const std::string directory = state_.resultFiles.empty()
                                    ? CurrentDirectory()
                                    : std::filesystem::path(state_.resultFiles[0]).parent_path().string();
  results_->Load(state_.results, directory);
  if (!quitRequested_) Maximise(results_);
}

namespace {

std::string Lines(const StringArray& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

std::string ProblemCount(size_t n) { return n == 1 ? "1 problem" : IntToStr(static_cast<long long>(n)) + " problems"; }

}  // namespace

bool TForm1::ConfirmGo() {
  if (!dialogs_.confirm) return true;
  // Quick enough for the GUI thread: the SNP duplicate search (every pair of
  // samples) is Check Data's alone.
  const StringArray problems = CheckDataTable(state_, false);
  if (!problems.empty() &&
      !dialogs_.confirm(this, "Check Data", "Check Data found " + ProblemCount(problems.size()) + " in the data:",
                        Lines(problems), "Run anyway"))
    return false;
  const StringArray existing = ExistingResultFiles(state_);
  return existing.empty() || dialogs_.confirm(this, "Replace Results",
                                              "The job replaces the result files of an earlier job named " +
                                                  Trim(state_.job.jobName) + " in " + CurrentDirectory() + ":",
                                              Lines(existing), "Replace");
}

void TForm1::CheckData() {
  const StringArray problems = CheckDataTable(state_);
  // inform is used only when there is no problem and only if it is set; all other cases go through
  // showMessage.
  if (problems.empty() && dialogs_.inform)
    return dialogs_.inform(this, "Check Data", "Check Data found no problem in the data.");
  dialogs_.showMessage(
      this, "Check Data",
      problems.empty() ? "Check Data found no problem in the data."
                       : "Check Data found " + ProblemCount(problems.size()) + " in the data:\n\n" + Lines(problems),
      "");
}

// The rates from the last job's confident assignments into a CSV the user
// names; the job takes them when the user accepts, and Suggest then reads them.
void TForm1::EstimateErrors() {
  RunCommand([this](AppState& s, FrontEnd& f) {
    const std::optional<std::string> path = f.ChooseSaveFile("Estimate Error Rates", "csv");
    if (!path) return;
    const std::string target = WithDefaultExtension(*path, "csv");
    const std::string text = EstimateErrorRatesCommand(s, target, false);
    f.ShowStatus(text);
    if (!dialogs_.confirm || dialogs_.confirm(this, "Estimate Error Rates", text + ".",
                                              "Use them as the job's dropout and miscall rates?", "Use"))
      f.ShowStatus(EstimateErrorRatesCommand(s, target, true));
  });
}

void TForm1::ChangeDirectory() {
  if (!dialogs_.chooseFolder) return;
  // The folder is asked for inside the command, so a failure of the chooser or of the change is
  // reported by RunCommand. Giving up the choice changes no directory.
  RunCommand([this](AppState& s, FrontEnd&) {
    const std::optional<std::string> folder = dialogs_.chooseFolder(this);
    if (!folder) return;
    ChangeCurrentDirectory(s, *folder);
  });
}

void TForm1::Go() {
  // Events are processed during a job, so menu, key or button can reach Go again while the first
  // call is still inside RunCommand.
  if (state_.jobRunning) {
    statusBar()->showMessage(kGoRefused, 5000);
    return;
  }
  // Asked before anything is reset, so a refusal leaves state_.completion and the progress clock
  // as they were.
  if (!ConfirmGo()) return;
  // A new job starts from nothing: no "100%" of the last one.
  state_.completion = "0";
  progressClock_ = ProgressClock();
  progressText_->clear();
  progressBar_->setValue(0);
  progressBar_->setVisible(true);
  form2_->Refresh();
  statusBar()->showMessage(kGoRefused);
  RunCommand(jobCommand_);
  // The bar and its text go with the job: the last stage's text (a summary
  // that reported only its start) would otherwise stay as if still running.
  progressBar_->setVisible(false);
  progressText_->clear();
  // Only the text set before the job is cleared; a message that RunCommand put up since, such as
  // that of a stop, differs from it and stays.
  if (statusBar()->currentMessage() == kGoRefused) statusBar()->clearMessage();  // kept: the files written
  ShowNewResults();
  // closeEvent refused the close while the job ran and only set quitRequested_. The close is sent
  // again here, last, since the steps above still use the windows.
  if (quitRequested_) close();
}

void TForm1::RunStudyWindow() {
  if (state_.jobRunning) {
    statusBar()->showMessage(kGoRefused, 5000);
    return;
  }
  // Read once before the run, so changes made in the window during the study do not reach it. The
  // command may hold references to these locals because RunCommand returns only after it has
  // finished.
  const StudyRequest request = study_->Request();
  QString summary;
  study_->SetRunning(true);
  RunCommand([&request, &summary](AppState& s, FrontEnd& f) {
    const StudyOutcome outcome = RunStudy(s, f, request);
    // Reached only when RunStudy returned. RunCommand lets no exception of the command through, so
    // a summary still empty afterwards is the sign that the study did not finish.
    summary = QString::fromStdString(outcome.summary);
    f.ShowStatus(outcome.summary);
  });
  study_->SetRunning(false);
  if (summary.isEmpty() || !state_.lastStudy) return;  // failed or stopped: the last plots stay
  study_->ShowProgress(1);
  study_->ShowStudy(state_.lastStudy->scores, summary);
  results_->ShowStudy(&state_.lastStudy->scores);
}

// Only leaves a request; a job that ends on it comes back to RunCommand as EJobStopped. When
// nothing runs it does nothing, so a stray Escape sets no request.
void TForm1::Stop() {
  if (!state_.jobRunning && !state_.searchRunning) return;
  RequestStop(state_);
  statusBar()->showMessage(kStopping);
}

void TForm1::ShowCompletion(const std::string& completion) {
  form2_->ShowCompletion(completion);
  form3_->Refresh();
  // Delivers waiting clicks, keys and repaints while the job holds the thread; without it a Stop
  // or a close would wait until the job is over.
  QCoreApplication::processEvents();
}

// The state's "Completion" field shows the stage outside the samplers.
void TForm1::ShowProgress(const ProgressReport& report) {
  // Step comes first because Text and Percent, read below, give the clock's state after this
  // report.
  progressClock_.Step(report.stage, report.fraction);
  progressText_->setText(QString::fromStdString(progressClock_.Text()));
  progressBar_->setValue(progressClock_.Percent());
  if (state_.jobRunning && report.stage == kStudyStage) study_->ShowProgress(report.fraction);
  form2_->ShowCompletion(state_.completion);
  form3_->Refresh();
  QCoreApplication::processEvents();
}

// A close during a job is refused and remembered in quitRequested_, which also keeps RunCommand
// from putting up failure boxes. An idle close saves the geometry under the names the constructor
// restores from, so these change in pairs.
void TForm1::closeEvent(QCloseEvent* event) {
  if (state_.jobRunning || state_.searchRunning) {
    // Not from inside the sampler's event processing: the job stops at its
    // next sample boundary with its files written, then the frame closes.
    quitRequested_ = true;
    RequestStop(state_);
    statusBar()->showMessage("Ending the job...");
    event->ignore();
    return;
  }
  SaveWindow(this, "MainForm");
  SaveGeometry(form5_, "About");
  form5_->hide();
  event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WhatsThisClicked) {
    const QString link = static_cast<QWhatsThisClickedEvent*>(event)->href();
    if (link.startsWith("guide:")) {
      // This call also creates the guide if there is none yet, so the next line can dereference
      // guide_. The section is left empty because the link chooses it.
      ShowGuide(QString());
      ShowGuideLink(*guide_, link);
      return true;
    }
  }
  if (event->type() == QEvent::Close)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
      // Consuming the close keeps the window and its form alive for Maximise to show again. The
      // cast limits this to sub-windows, as the filter also sits on widgets with guide links.
      event->ignore();
      sub->hide();
      return true;
    }
  return QMainWindow::eventFilter(watched, event);
}

// Leaves the data grids alone; RefreshAll redraws them as well.
void TForm1::RefreshFields() {
  form2_->Refresh();
  form4_->Refresh();
  form3_->Refresh();
}

void TForm1::RefreshAll() {
  form4_->RefreshGrids();
  RefreshFields();
}

}  // namespace tav

// "ControlForm": the job page "Age Constrained Pedigrees" and the page
// "Single Cohort Sibling Groups", whose tab is never shown.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

namespace {

using namespace parts;

// Controls outside the settings registry whose enabled state the enabling
// rules decide: the labels beside the fields and the statistics boxes.
struct RuledControl {
  // The Qt object name, passed to findChild in Refresh. It must match the string given where the
  // control is built, since nothing checks the two against each other at compile time.
  const char* name;
  // A pointer to a bool member of ControlStates rather than a value, so the table can be constant
  // while Refresh reads the current flag from state_.controls each time.
  bool ControlStates::*enabled;
};
// Rows may share a flag: Label5, Label6 and Label12 all follow mcmcLabelsEnabled, so they turn
// grey together. A new label that should follow a rule needs a row here as well as its place in a
// group below.
const RuledControl kRuledControls[] = {
    {"Label2", &ControlStates::sampleSizeLabelEnabled},     {"Label5", &ControlStates::mcmcLabelsEnabled},
    {"Label6", &ControlStates::mcmcLabelsEnabled},          {"Label12", &ControlStates::mcmcLabelsEnabled},
    {"CheckBox7", &ControlStates::statisticsEnabled},       {"Label15", &ControlStates::statisticsEnabled},
    {"Label1", &ControlStates::frequencyEstimationEnabled}, {"Label22", &ControlStates::frequencyEstimationEnabled},
};

// The two upper radio groups sit side by side in row 0; the inference group takes row 1 and spans
// both columns, so its captions get the full width.
QGroupBox* ModelGroup() {
  QGroupBox* box = GroupBox("", "Model and Inference Type");
  auto* layout = new QGridLayout(box);
  layout->addWidget(new RadioGroup("RadioGroup2", "Model Type", RadioCaptions("model")), 0, 0);
  layout->addWidget(new RadioGroup("RadioGroup4", "Structural Pedigree Prior ", RadioCaptions("prior")), 0, 1);
  layout->addWidget(new RadioGroup("RadioGroup6", "Inference Type", RadioCaptions("inference")), 1, 0, 1, 2);
  return box;
}

// The check box spans both columns of row 0, so the fields start at row 1. Label1 and Label22 are
// greyed through kRuledControls, which finds them by these names.
QGroupBox* FrequencyEstimationGroup() {
  QGroupBox* box = GroupBox("", "Allele Frequency Estimation");
  auto* grid = new QGridLayout(box);
  grid->addWidget(CheckBox("CheckBox8", "Restrict Frequency Estimation Range"), 0, 0, 1, 2);
  AddField(grid, 1, "Label1", "Age GE", "Edit1");
  AddField(grid, 2, "Label22", "Age LE", "Edit19");
  return box;
}

// Appends two boxes to the caller's column instead of returning one as the other group builders
// do, so the call's place in MakeJobPage decides where they appear. Label2 and the three MCMC
// labels must keep their names for kRuledControls.
void AddSamplingGroups(QVBoxLayout* column) {
  QGroupBox* posterior = GroupBox("", "Posterior Sampling Options");
  auto* posteriorGrid = new QGridLayout(posterior);
  AddField(posteriorGrid, 0, "Label2", "Sample Size for Posterior", "Edit2");
  AddField(posteriorGrid, 1, "SeedLabel", "Random seed", "SeedEdit");
  column->addWidget(posterior);
  column->addWidget(FieldGroup("", "MCMC Options",
                               {{"Label5", "Total Transitions (1,000s)", "Edit7"},
                                {"Label6", "Burn-in Transition (1,000s)", "Edit8"},
                                {"Label12", "Total in Sample", "Edit10"}}));
}

// Rows are numbered by hand from 0 to 7. Inserting a field means renumbering the ones after it, or
// two controls land in the same grid cell.
QGroupBox* DemographicGroup() {
  QGroupBox* box = GroupBox("", "Demographic Data");
  auto* grid = new QGridLayout(box);
  grid->addWidget(Label("Label8", "Permissible parent-offspring age difference:"), 0, 0, 1, 2);
  AddField(grid, 1, "Label9", "GE", "Edit5");
  AddField(grid, 2, "Label10", "LE", "Edit6");
  grid->addWidget(CheckBox("CheckBox17", "Use available sex data"), 3, 0, 1, 2);
  AddField(grid, 4, "UnsampledLabel", "Unsampled parent prior", "UnsampledEdit");
  AddField(grid, 5, "SampledFractionLabel", "Sampled fraction of parents", "SampledFractionEdit");
  QPushButton* estimate = Button("EstimateFractionButton", "Estimate");
  estimate->setToolTip(
      "Set the sampled fraction of parents from pilot studies whose replicates are assigned as many links as the "
      "last job");
  // Column 1 with right alignment puts the button under the edit fields, directly below the
  // sampled fraction it sets.
  grid->addWidget(estimate, 6, 1, Qt::AlignRight);
  grid->addWidget(CheckBox("AgePriorBox", "Soft age prior"), 7, 0, 1, 2);
  return box;
}

QGroupBox* ErrorToleranceGroup() {
  QGroupBox* box = FieldGroup("", "Error Tolerance",
                              {{"Label16", "Max dropout per individual", "Edit14"},
                               {"Label17", "Max miscall per individual", "Edit15"},
                               {"Label18", "Max combined per individual", "Edit16"},
                               {"Label19", "Droupout rate", "Edit17"},
                               {"Label20", "Miscall rate", "Edit18"}});
  // Fetches the grid that FieldGroup made, so more controls can go in the same box. The five
  // fields fill rows 0 to 4, which is why the button starts at row 5; a sixth field would push the
  // button and both check boxes down by one.
  QGridLayout* grid = FieldGrid(box);
  QPushButton* suggest = Button("SuggestButton", "Suggest");
  suggest->setToolTip("Set the three maxima from the number of loci and the two rates");
  grid->addWidget(suggest, 5, 1, Qt::AlignRight);
  grid->addWidget(CheckBox("MarginalMissingBox", "Untyped parents from frequencies"), 6, 0, 1, 2);
  grid->addWidget(CheckBox("ExcludeRelativesBox", "Exclude likelier relatives"), 7, 0, 1, 2);
  return box;
}

QGroupBox* StatisticsGroup() {
  QGroupBox* box = GroupBox("", "Select Output Statistics");
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(Label("Label4", "Individual Statistics:"));
  layout->addWidget(CheckBox("CheckBox1", "Fitness (numerical)"));
  layout->addWidget(CheckBox("CheckBox2", "Descendants (numerical)"));
  layout->addWidget(CheckBox("CheckBox6", "Offspring"));
  QCheckBox* parents = CheckBox("CheckBox7", "Parents");  // never shown, so never ticked
  // This holds until the first Refresh, because CheckBox7 has a row in kRuledControls and then
  // follows statisticsEnabled. The explicit hide on the next line is what keeps the box out of
  // sight: Qt does not show an explicitly hidden child when its parent is shown.
  parents->setEnabled(false);
  parents->setVisible(false);
  layout->addWidget(parents);
  layout->addWidget(Label("Label7", "Pedigree Level Statistics:"));
  layout->addWidget(CheckBox("CheckBox3", "Distance"));
  layout->addWidget(CheckBox("CheckBox4", "Complete pedigree"));
  layout->addWidget(CheckBox("CheckBox15", "Score"));
  layout->addWidget(CheckBox("CheckBox5", "Memo Summary"));
  layout->addWidget(CheckBox("CheckBox9", "Optimal Block Estimate"));
  layout->addWidget(CheckBox("CheckBox28", "Result tables by ID"));
  layout->addWidget(CheckBox("RelativesCheckBox", "Relatives table"));
  layout->addWidget(new RadioGroup("RadioGroup3", "Individual Statistics Range", RadioCaptions("statisticsRange")));
  // A nested grid with its own row numbers from 0, so that labels and fields line up in columns
  // inside the otherwise vertical box.
  auto* buffer = new QGridLayout;
  AddField(buffer, 0, "Label15", "Buffer", "Edit13");
  AddField(buffer, 1, "Label30", "Threads", "Edit20");
  AddField(buffer, 2, "ChainsLabel", "Chains", "ChainsEdit");
  layout->addLayout(buffer);
  layout->addStretch();
  return box;
}

// Row 0 uses five columns: job name in 0 and 1, directory in 2 and 3, the change button in 4. Row
// 1 holds the run buttons and the progress fields.
QWidget* JobLine() {
  auto* line = new QWidget;
  auto* grid = new QGridLayout(line);
  grid->setContentsMargins(0, 0, 0, 0);
  QLineEdit* name = AddField(grid, 0, "Label3", "Job Name", "Edit3");
  name->setMaximumWidth(200);
  auto* directoryLabel = Label("Label21", "Current Directory");
  QLineEdit* directory = Edit("Edit4", true);
  directory->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  grid->addWidget(directoryLabel, 0, 2);
  grid->addWidget(directory, 0, 3);
  grid->addWidget(Button("ChangeDirectoryButton", "Change..."), 0, 4);
  // Extra width goes to the directory field, whose paths can be long; the job name is capped at
  // 200 pixels.
  grid->setColumnStretch(3, 1);
  // A separate row layout, so the widths of these buttons and fields do not set the column widths
  // of the grid above. It is placed across columns 0 to 3.
  auto* progress = new QHBoxLayout;
  progress->addWidget(Button("Button1", "Go", true));
  progress->addWidget(Button("StopButton", "Stop"));
  progress->addSpacing(16);
  progress->addWidget(Label("Label13", "Completion", true));
  QLineEdit* completion = Edit("Edit11", true);
  completion->setMaximumWidth(80);
  progress->addWidget(completion);
  progress->addWidget(Label("Label14", "of", true));
  QLineEdit* task = Edit("Edit12", true);
  // Initial text that stands until other code replaces it; ShowCompletion writes to Edit11 and
  // leaves this field alone.
  task->setText("Task");
  task->setMaximumWidth(80);
  progress->addWidget(task);
  progress->addStretch();
  grid->addLayout(progress, 1, 0, 1, 4);
  return line;
}

}  // namespace

// Builds both pages before creating the binder, which is handed the form and its control tree. The
// sibling page is built even though its tab starts hidden, because RefreshGo looks up
// SiblingStopButton and uses it without a null check.
TForm2::TForm2(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName("Form2");
  setWindowTitle("ControlForm");
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  pages->addTab(MakeJobPage(), "Age Constrained Pedigrees");
  pages->addTab(MakeSiblingPage(), "Single Cohort Sibling Groups");
  pages->setTabVisible(1, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pages);
  Compact(this);
  // The callback runs Refresh, which goes through binder_. That pointer is set only once
  // make_unique has returned, so the callback must not fire while the SettingBinder is still being
  // constructed.
  binder_ = std::make_unique<SettingBinder>(state_, this, "Form2", [this] { Refresh(); });
  resize(870, 640);
}

// Fills three column layouts first and wraps each in a widget afterwards, since Reflowed arranges
// widgets. The order left, middle, right is also the order in which they are passed on.
QWidget* TForm2::MakeJobPage() {
  auto* left = new QVBoxLayout;
  left->addWidget(ModelGroup());
  left->addWidget(new RadioGroup("RadioGroup5", "Allele Frequency Source", RadioCaptions("frequencySource")));
  left->addWidget(FrequencyEstimationGroup());
  left->addStretch();
  auto* middle = new QVBoxLayout;
  AddSamplingGroups(middle);
  middle->addWidget(DemographicGroup());
  middle->addWidget(ErrorToleranceGroup());
  middle->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(StatisticsGroup());
  right->addStretch();
  std::vector<QWidget*> columns;
  for (QVBoxLayout* column : {left, middle, right}) {
    columns.push_back(new QWidget);
    column->setContentsMargins(0, 0, 0, 0);
    // setLayout gives the column widget ownership of the layout and makes it the parent of the
    // controls already added, which until now had none from this layout.
    columns.back()->setLayout(column);
  }
  // The options scroll (in a narrow window their columns stack); the job
  // line with "Go" stays in view below them.
  auto* tab = new QWidget;
  tab->setObjectName("TabSheet1");
  auto* tabLayout = new QVBoxLayout(tab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  // Stretch factor 1 gives the options area all spare height, while the job line, added with
  // factor 0, keeps its natural height.
  tabLayout->addWidget(Reflowed(columns, true), 1);
  tabLayout->addWidget(JobLine());
  return tab;
}

// Builds the page from three boxes and a button row, then puts it in a scroll area. Its controls
// belong to the same form as those of the job page, so object names must be unique across both
// pages for findChild to return the right one.
QWidget* TForm2::MakeSiblingPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  QGroupBox* group = GroupBox("GroupBox9", "Group Variable");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(CheckBox("CheckBox18", "By group variable"));
  groupLayout->addWidget(new RadioGroup("RadioGroup1", "Missing Gene Options", RadioCaptions("siblingsMissingGenes")));
  layout->addWidget(group);
  QGroupBox* threshold = GroupBox("GroupBox10", "Threshold");
  auto* thresholdGrid = new QGridLayout(threshold);
  thresholdGrid->addWidget(CheckBox("CheckBox20", "Include minimum group size"), 0, 0, 1, 2);
  AddField(thresholdGrid, 1, "Label11", "Minimum Group Size", "Edit9");
  layout->addWidget(threshold);
  QGroupBox* output = GroupBox("GroupBox11", "Output Options");
  auto* outputLayout = new QVBoxLayout(output);
  outputLayout->addWidget(CheckBox("CheckBox21", "Ouput siblings to Memo Form"));
  outputLayout->addWidget(CheckBox("CheckBox23", "Punctuate sibling groups"));
  outputLayout->addWidget(CheckBox("CheckBox24", "Punctuate cohorts"));
  outputLayout->addWidget(CheckBox("CheckBox22", "Output siblings to file"));
  // This caption and the next repeat those of CheckBox23 and CheckBox24. The object names and
  // their position under the file option tell the two pairs apart.
  outputLayout->addWidget(CheckBox("CheckBox25", "Punctuate sibling groups"));
  outputLayout->addWidget(CheckBox("CheckBox26", "Punctuate cohorts"));
  outputLayout->addWidget(CheckBox("CheckBox27", "Ouput group labels to Memo Form"));
  layout->addWidget(output);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button("Button2", "Go"));
  buttons->addWidget(Button("SiblingStopButton", "Stop"));
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addStretch();
  auto* tab = Scrolled(page);
  // The name goes on the widget that Scrolled returns, as that is what becomes the tab page, not
  // on the inner page.
  tab->setObjectName("TabSheet2");
  return tab;
}

// Brings the whole form in line with state_: the binder does its part, the loop handles the
// controls listed in kRuledControls, and RefreshGo sets the run buttons. The binder's callback
// also ends up here.
void TForm2::Refresh() {
  binder_->Refresh();
  // A name that matches no control is skipped silently, so a misspelt row shows up only as a
  // control that never changes its enabled state.
  for (const RuledControl& c : kRuledControls)
    if (QWidget* w = findChild<QWidget*>(c.name)) w->setEnabled(state_.controls.*c.enabled);
  RefreshGo();
}

// Go depends on jobRunning alone, Stop on either flag. With searchRunning true and jobRunning
// false, for example, both Go and the Stop buttons are enabled. Unlike Refresh, the lookups here
// are not checked for null, so these three buttons must exist under these names.
void TForm2::RefreshGo() {
  auto* go = findChild<QPushButton*>("Button1");
  go->setEnabled(!state_.jobRunning);
  // The empty string removes the tooltip once the job has ended, so the refusal text does not
  // linger on an enabled button.
  go->setToolTip(state_.jobRunning ? QString(kGoRefused) : "");
  const bool running = state_.jobRunning || state_.searchRunning;
  for (const char* name : {"StopButton", "SiblingStopButton"}) {
    auto* stop = findChild<QPushButton*>(name);
    stop->setEnabled(running);
    stop->setToolTip("Ends the running job at its next sample, the files as they stand (Esc)");
  }
}

// Also refreshes the run buttons, so they follow each progress message. The caller must update
// jobRunning and searchRunning before calling, or the buttons show the old state. The text is
// taken as UTF-8.
void TForm2::ShowCompletion(const std::string& completion) {
  findChild<QLineEdit*>("Edit11")->setText(QString::fromStdString(completion));
  RefreshGo();
}

// Reverses the hiding done in the constructor and then selects the page. Index 1 relies on the
// order of the addTab calls there; inserting a tab before the sibling page would require changing
// both places.
void TForm2::ShowSiblingPage() {
  auto* pages = findChild<QTabWidget*>("PageControl1");
  pages->setTabVisible(1, true);
  pages->setCurrentIndex(1);
}

}  // namespace tav

// "DataForm": the "Data Table" tab (grid, file layout, codes, simulation box),
// the "Allele Frequency Table" tab and the hidden "Synthetic Allele
// Frequencies" tab.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

namespace {

using namespace parts;

// A grid above its controls; the splitter lets the user give either more room.
QWidget* GridAbove(QTableView* grid, QWidget* controls) {
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(grid);
  split->addWidget(controls);
  // Extra height is shared three to two as the window grows, so the larger part of it goes to the
  // grid.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setChildrenCollapsible(false);
  return split;
}

// LAYOUT as a block of its own, without margins.
QWidget* Column(QVBoxLayout* layout) {
  auto* column = new QWidget;
  layout->setContentsMargins(0, 0, 0, 0);
  column->setLayout(layout);
  return column;
}

// Starts a column with a button at position 0 and a read-only file name field at position 1. The
// layout has no parent yet: callers go on adding to it and then hand it to Column, which puts it
// in a widget. MakeDataPage inserts by position after these two items, so a third item here would
// shift its indices.
QVBoxLayout* FileColumn(const QString& button, const QString& caption, const QString& edit) {
  auto* column = new QVBoxLayout;
  column->addWidget(Button(button, caption));
  QLineEdit* name = Edit(edit, true);
  name->setMinimumWidth(180);
  column->addWidget(name);
  return column;
}

// One line of the File Layout group: a check box for whether the file holds the item, and the
// field for its column. toReadOnly counts only when toEdit is set.
struct LayoutRow {
  const char* box;
  const char* caption;
  const char* edit;
  const char* toEdit;  // the second field after "to", or nullptr
  bool toReadOnly;
};
// Array order is the order on screen, which the control numbers do not follow. Only Pedigree and
// Genetic Data span a range of columns, and of their two end fields only the Genetic Data one can
// be typed in.
const LayoutRow kLayoutRows[] = {
    {"CheckBox8", "ID", "Edit26", nullptr, false},           {"CheckBox1", "Pedigree", "Edit13", "Edit7", true},
    {"CheckBox2", "Age", "Edit14", nullptr, false},          {"CheckBox3", "Sex", "Edit15", nullptr, false},
    {"CheckBox4", "Genetic Data", "Edit16", "Edit8", false}, {"CheckBox5", "Output Flag", "Edit17", nullptr, false},
    {"CheckBox6", "Group", "Edit20", nullptr, false},
};

// Grid row 0 holds the headings, so the entries start at row 1. The seven of them fill rows 1 to 7
// and leave row at 8 for the button, which moves down by itself when an entry is added.
QGroupBox* FileLayoutGroup() {
  QGroupBox* box = GroupBox("GroupBox2", "File Layout");
  auto* grid = new QGridLayout(box);
  grid->addWidget(Label("", "Input File Contains:"), 0, 0);
  grid->addWidget(Label("", "Column:"), 0, 1);
  int row = 1;
  for (const LayoutRow& r : kLayoutRows) {
    grid->addWidget(CheckBox(r.box, r.caption), row, 0);
    grid->addWidget(Edit(r.edit), row, 1);
    if (r.toEdit) {
      grid->addWidget(Label("", "to"), row, 2);
      grid->addWidget(Edit(r.toEdit, r.toReadOnly), row, 3);
    }
    ++row;
  }
  grid->addWidget(Button("Button2", "Relabel Columns"), row, 0, 1, 2);
  return box;
}

QGroupBox* CountsGroup(const QString& name, const QString& records, const QString& columns) {
  return FieldGroup(name, "Data Characteristics",
                    {{"", "Number of Records", records}, {"", "Number of Columns", columns}}, true);
}

QGroupBox* CodesGroup() {
  QGroupBox* box = FieldGroup("GroupBox5", "Codes",
                              {{"", "Male", "Edit9"},
                               {"", "Female", "Edit10"},
                               {"", "Unknown Sex", "Edit11"},
                               {"", "Missing Age", "Edit12"},
                               {"", "Include for Output", "Edit18"},
                               {"", "Missing Allele", "Edit19"}});
  // The six codes above take grid rows 0 to 5, so the check box goes into row 6 across both
  // columns. A further code in the list needs this number raised as well.
  FieldGrid(box)->addWidget(CheckBox("CheckBox7", "Use Missing Allele Code"), 6, 0, 1, 2);
  return box;
}

QGroupBox* SimulationGroup() {
  QGroupBox* box = GroupBox("GroupBox6", "Simulate Genetic Data");
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(Button("Button4", "Simulate Genetic Data"));
  layout->addWidget(CheckBox("CheckBox9", "Include errors or missing values"));
  layout->addWidget(FieldGroup(
      "GroupBox4", "Simulate Errors",
      {{"", "Dropout Rate", "Edit6"}, {"", "Miscall Rate", "Edit22"}, {"", "Missing Value Rate", "Edit23"}}));
  layout->addStretch();
  return box;
}

QGroupBox* SyntheticGroup() {
  QGroupBox* box = FieldGroup("GroupBox1", "Synthetic Allele Frequencies",
                              {{"", "Number of Loci", "Edit1"}, {"", "Number of Alleles", "Edit2"}});
  QGridLayout* grid = FieldGrid(box);
  // The two fields fill rows 0 and 1, and the fixed rows 2 and 3 used here depend on that count.
  grid->addWidget(new RadioGroup("RadioGroup1", "Distribution", RadioCaptions("syntheticDistribution")), 2, 0, 1, 2);
  grid->addWidget(Button("Button6", "Add to Table"), 3, 0, 1, 2);
  return box;
}

}  // namespace

// The order of the steps matters. The grid models come first, since the page builders hand them to
// their views. Compact follows the pages because it works on the layouts inside the form, and the
// binder is given the form once its controls are built.
TForm4::TForm4(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName("Form4");
  setWindowTitle("DataForm");
  dataModel_ =
      new TextGridModel(state_.data, this, [this](int col, int row) { return DataCellShown(state_, col, row); });
  dataModel_->ShowPanel(&state_.panel);
  frequencyModel_ = new TextGridModel(state_.frequencies, this);
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  pages->addTab(MakeDataPage(), "Data Table");
  pages->addTab(MakeFrequencyPage(), "Allele Frequency Table");
  auto* synthetic = new QWidget;
  synthetic->setObjectName("TabSheet2");
  pages->addTab(synthetic, "Synthetic Allele Frequencies");
  // setTabVisible takes a position, and 2 is right only while this is the third tab added. The
  // hidden page is empty; the synthetic frequency controls sit on the frequency page.
  pages->setTabVisible(2, false);
  pages->addTab(MakeMarkerPage(), "Marker Statistics");
  pages->setCurrentIndex(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pages);
  Compact(this);
  binder_ = std::make_unique<SettingBinder>(state_, this, "Form4", [this] { Refresh(); });
  resize(870, 640);
}

QWidget* TForm4::MakeDataPage() {
  auto* first = FileColumn("Button1", "Open Data File", "Edit5");
  // The files users have: a table with a header, FRANz input, Genepop.
  auto* files = new QHBoxLayout;
  files->addWidget(Button("ImportButton", "Import Data..."));
  files->addWidget(Button("ExportButton", "Export Data..."));
  // FileColumn has filled positions 0 and 1, so the import and export buttons land under the file
  // name and Check Data under them. The counts and the stretch are appended after that.
  first->insertLayout(2, files);
  first->insertWidget(3, Button("CheckButton", "Check Data"));
  first->addWidget(CountsGroup("GroupBox3", "Edit3", "Edit4"));
  first->addStretch();
  QWidget* controls = Reflowed({Column(first), FileLayoutGroup(), CodesGroup(), SimulationGroup()}, false);
  QWidget* page = GridAbove(MakeGridView("StringGrid1", dataModel_, nullptr), controls);
  page->setObjectName("TabSheet1");
  return page;
}

QWidget* TForm4::MakeFrequencyPage() {
  auto* first = FileColumn("Button3", "Open Data File", "Edit21");
  first->addWidget(Button("Button5", "Relabel"));
  first->addWidget(Button("EstimateButton", "Estimate Frequencies"));
  first->addStretch();
  QWidget* controls = Reflowed(
      {Column(first), new RadioGroup("RadioGroup2", "Frequency Distribution Format", RadioCaptions("frequencyFormat")),
       CountsGroup("GroupBox7", "Edit24", "Edit25"), SyntheticGroup()},
      false);
  QWidget* page = GridAbove(MakeGridView("StringGrid2", frequencyModel_, nullptr), controls);
  page->setObjectName("TabSheet4");
  return page;
}

void TForm4::Refresh() { binder_->Refresh(); }

// Reloads the models of both tables. Refresh above goes to the binder alone, so a change to the
// table contents needs this call for the grids.
void TForm4::RefreshGrids() {
  dataModel_->Reload();
  frequencyModel_->Reload();
}

}  // namespace tav

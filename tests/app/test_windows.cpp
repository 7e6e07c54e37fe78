// Start-up state of every window, the enabling rules clicked through the job
// page, and the binding of every control to the state.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app_test.h"

namespace tav::test {
namespace {

// Tries the kinds of widget that carry a caption in turn, a group box giving its title. Other
// widgets yield a text that matches no designed caption, so the comparison fails with a readable
// value instead of crashing.
QString Caption(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return "<no caption>";
}

// One expected caption: form is a name that Windows::Form knows, control the widget's object name.
// Captions are compared character for character, so trailing spaces and spelling in the table
// below count.
struct Designed {
  const char* form;
  const char* control;
  const char* caption;
};
// The named controls' captions, as the windows must show them.
const Designed kCaptions[] = {
    {"Form2", "RadioGroup2", "Model Type"},
    {"Form2", "RadioGroup4", "Structural Pedigree Prior "},
    {"Form2", "RadioGroup6", "Inference Type"},
    {"Form2", "RadioGroup5", "Allele Frequency Source"},
    {"Form2", "CheckBox8", "Restrict Frequency Estimation Range"},
    {"Form2", "Label1", "Age GE"},
    {"Form2", "Label22", "Age LE"},
    {"Form2", "Label2", "Sample Size for Posterior"},
    {"Form2", "Label5", "Total Transitions (1,000s)"},
    {"Form2", "Label6", "Burn-in Transition (1,000s)"},
    {"Form2", "Label12", "Total in Sample"},
    {"Form2", "Label8", "Permissible parent-offspring age difference:"},
    {"Form2", "Label9", "GE"},
    {"Form2", "Label10", "LE"},
    {"Form2", "CheckBox17", "Use available sex data"},
    {"Form2", "Label16", "Max dropout per individual"},
    {"Form2", "Label17", "Max miscall per individual"},
    {"Form2", "Label18", "Max combined per individual"},
    {"Form2", "Label19", "Droupout rate"},
    {"Form2", "Label20", "Miscall rate"},
    {"Form2", "Label4", "Individual Statistics:"},
    {"Form2", "Label7", "Pedigree Level Statistics:"},
    {"Form2", "CheckBox1", "Fitness (numerical)"},
    {"Form2", "CheckBox2", "Descendants (numerical)"},
    {"Form2", "CheckBox6", "Offspring"},
    {"Form2", "CheckBox7", "Parents"},
    {"Form2", "CheckBox3", "Distance"},
    {"Form2", "CheckBox4", "Complete pedigree"},
    {"Form2", "CheckBox15", "Score"},
    {"Form2", "CheckBox5", "Memo Summary"},
    {"Form2", "CheckBox9", "Optimal Block Estimate"},
    {"Form2", "RadioGroup3", "Individual Statistics Range"},
    {"Form2", "Label15", "Buffer"},
    {"Form2", "Label3", "Job Name"},
    {"Form2", "Label21", "Current Directory"},
    {"Form2", "Button1", "Go"},
    {"Form2", "Label13", "Completion"},
    {"Form2", "Label14", "of"},
    {"Form2", "GroupBox9", "Group Variable"},
    {"Form2", "CheckBox18", "By group variable"},
    {"Form2", "RadioGroup1", "Missing Gene Options"},
    {"Form2", "GroupBox10", "Threshold"},
    {"Form2", "CheckBox20", "Include minimum group size"},
    {"Form2", "Label11", "Minimum Group Size"},
    {"Form2", "GroupBox11", "Output Options"},
    {"Form2", "CheckBox21", "Ouput siblings to Memo Form"},
    {"Form2", "CheckBox23", "Punctuate sibling groups"},
    {"Form2", "CheckBox24", "Punctuate cohorts"},
    {"Form2", "CheckBox22", "Output siblings to file"},
    {"Form2", "CheckBox25", "Punctuate sibling groups"},
    {"Form2", "CheckBox26", "Punctuate cohorts"},
    {"Form2", "CheckBox27", "Ouput group labels to Memo Form"},
    {"Form2", "Button2", "Go"},
    {"Form4", "Button1", "Open Data File"},
    {"Form4", "GroupBox2", "File Layout"},
    {"Form4", "Button2", "Relabel Columns"},
    {"Form4", "GroupBox3", "Data Characteristics"},
    {"Form4", "GroupBox5", "Codes"},
    {"Form4", "CheckBox8", "ID"},
    {"Form4", "CheckBox1", "Pedigree"},
    {"Form4", "CheckBox2", "Age"},
    {"Form4", "CheckBox3", "Sex"},
    {"Form4", "CheckBox4", "Genetic Data"},
    {"Form4", "CheckBox5", "Output Flag"},
    {"Form4", "CheckBox6", "Group"},
    {"Form4", "CheckBox7", "Use Missing Allele Code"},
    {"Form4", "GroupBox6", "Simulate Genetic Data"},
    {"Form4", "Button4", "Simulate Genetic Data"},
    {"Form4", "CheckBox9", "Include errors or missing values"},
    {"Form4", "GroupBox4", "Simulate Errors"},
    {"Form4", "Button3", "Open Data File"},
    {"Form4", "RadioGroup2", "Frequency Distribution Format"},
    {"Form4", "GroupBox7", "Data Characteristics"},
    {"Form4", "Button5", "Relabel"},
    {"Form4", "GroupBox1", "Synthetic Allele Frequencies"},
    {"Form4", "RadioGroup1", "Distribution"},
    {"Form4", "Button6", "Add to Table"},
};

// Labels without names of their own: the caption beside each data-window field.
const std::pair<const char*, const char*> kFieldLabels[] = {
    {"Edit9", "Male"},
    {"Edit10", "Female"},
    {"Edit11", "Unknown Sex"},
    {"Edit12", "Missing Age"},
    {"Edit18", "Include for Output"},
    {"Edit19", "Missing Allele"},
    {"Edit3", "Number of Records"},
    {"Edit4", "Number of Columns"},
    {"Edit24", "Number of Records"},
    {"Edit25", "Number of Columns"},
    {"Edit6", "Dropout Rate"},
    {"Edit22", "Miscall Rate"},
    {"Edit23", "Missing Value Rate"},
    {"Edit1", "Number of Loci"},
    {"Edit2", "Number of Alleles"},
};

// Paths are a form name of five characters, a slash and the group's name, the shape that
// Windows::Group cuts apart. The items stand in display order, and their positions are the indexes
// used by Click and ItemIndex in the tests below.
const std::pair<const char*, QStringList> kRadioItems[] = {
    {"Form2/RadioGroup2", {"Likelihood ", "MDL"}},
    {"Form2/RadioGroup4", {"Uniform", "Edge Code", "Block Code"}},
    {"Form2/RadioGroup6", {"Single estimate", "Sample from posterior density"}},
    {"Form2/RadioGroup5", {"Estimate from data", "Use frequencies from table"}},
    {"Form2/RadioGroup3", {"Use output flag", "Output all individuals"}},
    {"Form2/RadioGroup1", {"Permit missing genes", "Remove subjects with missing genes"}},
    {"Form4/RadioGroup2", {"Labels below frequencies", "Labels above frequencies", "No labels (for simulations only)"}},
    {"Form4/RadioGroup1", {"Uniform", "Zipf"}},
};

// Looks controls up by form and object name. Both forms use names such as Edit1 and RadioGroup1
// for different controls, so a control's name alone does not identify it.
class Windows : public AppTest {
 protected:
  // Knows only the two forms that hold settings, and gives null for another name.
  QWidget* Form(const std::string& name) {
    if (name == "Form2") return form1_->Form2();
    if (name == "Form4") return form1_->Form4();
    return nullptr;
  }
  // Cuts the path at fixed places: "Form2/RadioGroup5" gives "Form2" from the first five
  // characters and "RadioGroup5" from index 6 on. A form name of another length would break this.
  RadioGroup* Group(const char* path) {
    const std::string p = path;
    return Find<RadioGroup>(Form(p.substr(0, 5)), p.substr(6).c_str());
  }
  // Qt reports a widget as disabled also when a parent is, so this gives the effective state and
  // not just the control's own flag.
  bool Enabled(const char* control) { return Find(form1_->Form2(), control)->isEnabled(); }
  // Item counts from 0 in the order the buttons were created. A click on a disabled button does
  // nothing in Qt, so a case can only choose items that are enabled at that moment.
  void Click(const char* group, int item) { Group(group)->findChildren<QRadioButton*>()[item]->click(); }
};

TEST_F(Windows, FrameAndChildWindowsStartAsDesigned) {
  EXPECT_EQ(form1_->objectName(), "Form1");
  // The frame is "Tavolin", also while a child is maximised.
  EXPECT_EQ(form1_->windowTitle(), "Tavolin");
  const std::pair<QWidget*, const char*> children[] = {
      {form1_->Form2(), "ControlForm"}, {form1_->Form3(), "MemoForm"}, {form1_->Form4(), "DataForm"}};
  for (auto [form, caption] : children) {
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_TRUE(form1_->SubWindowOf(form)->isVisible()) << caption;
  }
  // The job window is the one in front at start: maximised, and the active child of the frame.
  EXPECT_TRUE(form1_->SubWindowOf(form1_->Form2())->isMaximized());
  EXPECT_EQ(form1_->MdiArea()->activeSubWindow(), form1_->SubWindowOf(form1_->Form2()));
  EXPECT_EQ(form1_->Form5()->windowTitle(), "About");
  EXPECT_FALSE(form1_->Form5()->isVisible());

  // The designed items keep their captions (less the mnemonic's "&"); the
  // added ones carry the standard shortcuts.
  QStringList menu;
  // Flattens the menu bar into one list, each menu's title followed by its items as object name,
  // "=", caption and shortcuts. Go, for example, becomes "Go1=&Go Ctrl+R F5". One comparison then
  // covers names, captions, shortcuts and order together.
  for (QAction* top : form1_->menuBar()->actions()) {
    menu << top->text();
    for (QAction* item : top->menu()->actions()) {
      QString entry = item->objectName() + "=" + item->text();
      // toString() gives Qt's portable form by default, so the text reads "Ctrl+O" whatever the
      // platform's own notation is.
      for (const QKeySequence& key : item->shortcuts()) entry += " " + key.toString();
      menu << entry;
    }
  }
  // An item added, moved or renamed changes this string. A separator would show up too, as an
  // entry of only "=", since it has neither name nor caption.
  EXPECT_EQ(
      menu.join("|").toStdString(),
      "&File|OpenDataFile1=&Open Data File... Ctrl+O|OpenFrequencyFile1=Open &Frequency File...|"
      "ImportData1=&Import Data... Ctrl+I|ExportData1=&Export Data... Ctrl+E|"
      "SaveDataGrid1=Save &Data Grid|SaveMemoForm1=Save &Memo Form Ctrl+S|Exit1=E&xit Ctrl+Q|"
      "&View|ControlForm1=&Control Form|DataForm1=&Data Form|MemoForm1=&Memo Form|Results1=&Results|SimulationStudy1=Simulation St&udy|Cascade1=C&ascade|"
      "Tile1=&Tile|SiblingGroups1=&Single Cohort Sibling Groups|"
      "&Job|Go1=&Go Ctrl+R F5|Stop1=&Stop Esc|CheckData1=Check &Data|EstimateErrors1=&Estimate Error Rates...|"
      "ChangeDirectory1=C&hange Current Directory...|"
      "&Help|UserGuide1=&User Guide F1|WhatsThis1=&What's This? Shift+F1|About1=&About");
}

TEST_F(Windows, ControlsCarryTheirDesignedCaptionsAndItems) {
  for (const Designed& d : kCaptions) {
    // The pointer is tested in the condition because Caption and the comparison need a widget.
    if (QWidget* w = Find(Form(d.form), d.control)) {
      EXPECT_EQ(Caption(w).toStdString(), d.caption) << d.control;
    }
  }
  for (const auto& [edit, caption] : kFieldLabels) {
    auto* field = Find<QLineEdit>(form1_->Form4(), edit);
    bool found = false;
    // The label must have the field as its buddy as well as the right text. That tells apart
    // captions used twice, such as "Number of Records" for Edit3 and Edit24, and checks the link
    // that Qt uses for a label's mnemonic.
    for (QLabel* l : form1_->Form4()->findChildren<QLabel*>()) found |= l->buddy() == field && l->text() == caption;
    EXPECT_TRUE(found) << edit << " has no label " << caption;
  }
  // Compares the whole list, so a missing, extra or reordered item fails, not only a changed one.
  for (const auto& [path, items] : kRadioItems) EXPECT_EQ(Group(path)->Items(), items) << path;
  for (const char* bold : {"Button1", "Label13", "Label14"}) EXPECT_TRUE(Find(form1_->Form2(), bold)->font().bold());
  auto* about = form1_->Form5();
  EXPECT_EQ(Find<QLabel>(about, "ProductName")->text(), "Tavolin Version 2.00 [Beta]");
  // Qt returns -1 here for a font sized in points, so the size has to be set in pixels.
  EXPECT_EQ(Find<QLabel>(about, "ProductName")->font().pixelSize(), 13);
  EXPECT_EQ(Find<QPushButton>(about, "Button1")->text(), "OK");
}

TEST_F(Windows, FieldsShowTheDesignedValuesAndHiddenPartsStayHidden) {
  QWidget* f2 = form1_->Form2();
  QWidget* f4 = form1_->Form4();
  // Texts are compared as typed, not as numbers: "0.0" and "0" would differ. The two forms need
  // separate tables because they share names, Edit1 being "0" on this one and "10" on the other.
  const std::pair<const char*, const char*> f2Texts[] = {
      {"Edit1", "0"},     {"Edit19", "0"},    {"Edit2", "1000"},  {"Edit7", "10000"}, {"Edit8", "100"},
      {"Edit10", "1000"}, {"Edit5", "1"},     {"Edit6", "1"},     {"Edit14", "0"},    {"Edit15", "0"},
      {"Edit16", "0"},    {"Edit17", "0.01"}, {"Edit18", "0.01"}, {"Edit13", "100"},  {"Edit3", "JOBNAME"},
      {"Edit11", "0"},    {"Edit12", "Task"}, {"Edit9", "3"}};
  for (auto [name, text] : f2Texts) EXPECT_EQ(Find<QLineEdit>(f2, name)->text(), text) << name;
  const std::pair<const char*, const char*> f4Texts[] = {
      {"Edit26", "0"},   {"Edit13", "0"},    {"Edit7", "0"},    {"Edit14", "0"}, {"Edit15", "0"}, {"Edit16", "0"},
      {"Edit8", "0"},    {"Edit17", "0"},    {"Edit20", "0"},   {"Edit9", "m"},  {"Edit10", "f"}, {"Edit11", "u"},
      {"Edit12", "999"}, {"Edit18", "1"},    {"Edit19", "0"},   {"Edit3", "0"},  {"Edit4", "0"},  {"Edit5", ""},
      {"Edit6", "0.01"}, {"Edit22", "0.01"}, {"Edit23", "0.0"}, {"Edit21", ""},  {"Edit24", "0"}, {"Edit25", "0"},
      {"Edit1", "10"},   {"Edit2", "8"}};
  for (auto [name, text] : f4Texts) EXPECT_EQ(Find<QLineEdit>(f4, name)->text(), text) << name;
  // Known only at run time, so it is checked apart from the table: the field shows the directory
  // the process is in.
  EXPECT_EQ(Find<QLineEdit>(f2, "Edit4")->text().toStdString(), std::filesystem::current_path().string());
  for (const char* ro : {"Edit4", "Edit11", "Edit12"}) EXPECT_TRUE(Find<QLineEdit>(f2, ro)->isReadOnly()) << ro;
  for (const char* ro : {"Edit3", "Edit4", "Edit5", "Edit7", "Edit21", "Edit24", "Edit25"})
    EXPECT_TRUE(Find<QLineEdit>(f4, ro)->isReadOnly()) << ro;
  // Without the tab flag the Tab key passes over the directory field.
  EXPECT_FALSE(Find<QLineEdit>(f2, "Edit4")->focusPolicy() & Qt::TabFocus);

  const std::pair<const char*, bool> f2Boxes[] = {{"CheckBox4", true},   {"CheckBox15", true}, {"CheckBox5", true},
                                                  {"CheckBox9", true},   {"CheckBox1", false}, {"CheckBox8", false},
                                                  {"CheckBox17", false}, {"CheckBox7", false}};
  for (auto [name, on] : f2Boxes) EXPECT_EQ(Find<QCheckBox>(f2, name)->isChecked(), on) << name;
  EXPECT_EQ(Group("Form2/RadioGroup2")->ItemIndex(), 0);
  EXPECT_EQ(Group("Form2/RadioGroup4")->ItemIndex(), 0);
  // Index 1 is "Sample from posterior density"; index 0 would be the single estimate.
  EXPECT_EQ(Group("Form2/RadioGroup6")->ItemIndex(), 1);
  EXPECT_EQ(Group("Form2/RadioGroup5")->ItemIndex(), 0);
  // Index 1 is "Output all individuals", so no output flag column is needed at start.
  EXPECT_EQ(Group("Form2/RadioGroup3")->ItemIndex(), 1);
  EXPECT_EQ(Group("Form2/RadioGroup1")->ItemIndex(), 0);
  EXPECT_EQ(Group("Form4/RadioGroup2")->ItemIndex(), -1);  // no item at start
  EXPECT_EQ(Group("Form4/RadioGroup1")->ItemIndex(), 0);

  // isHidden() is asked because isVisible() would also be false for a control that merely sits in
  // a window or page not on show.
  EXPECT_TRUE(Find(f2, "CheckBox7")->isHidden());
  auto* pages2 = Find<QTabWidget>(f2, "PageControl1");
  EXPECT_EQ(pages2->tabText(0), "Age Constrained Pedigrees");
  EXPECT_EQ(pages2->tabText(1), "Single Cohort Sibling Groups");
  EXPECT_TRUE(pages2->isTabVisible(0));
  // A hidden tab keeps its index and text, which is why its caption could be read above and why
  // later pages do not move up.
  EXPECT_FALSE(pages2->isTabVisible(1));
  auto* pages4 = Find<QTabWidget>(f4, "PageControl1");
  EXPECT_EQ(pages4->tabText(0), "Data Table");
  EXPECT_EQ(pages4->tabText(1), "Allele Frequency Table");
  EXPECT_EQ(pages4->tabText(2), "Synthetic Allele Frequencies");
  EXPECT_FALSE(pages4->isTabVisible(2));
  EXPECT_EQ(pages4->currentIndex(), 0);

  // Grids: the fixed row and column are the headers; 2 x 5 and 5 x 5 tables.
  auto* grid1 = Find<QTableView>(f4, "StringGrid1");
  auto* grid2 = Find<QTableView>(f4, "StringGrid2");
  // The model holds only the cells inside the headers: a 2 x 5 grid leaves 1 row and 4 columns, a
  // 5 x 5 grid 4 of each.
  EXPECT_EQ(grid1->model()->rowCount(), 1);
  EXPECT_EQ(grid1->model()->columnCount(), 4);
  EXPECT_EQ(grid2->model()->rowCount(), 4);
  EXPECT_EQ(grid2->model()->columnCount(), 4);
  EXPECT_EQ(grid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The view's edit triggers and the model's flags are separate barriers to editing, and both are
  // checked.
  EXPECT_FALSE(grid1->model()->flags(grid1->model()->index(0, 0)) & Qt::ItemIsEditable);

  auto* memo = Find<QPlainTextEdit>(form1_->Form3(), "Memo1");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->toPlainText(), "");
  // A Qt text document has one block even when empty, so 1 is the count for no text.
  EXPECT_EQ(memo->document()->blockCount(), 1);  // the one empty line
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// Enabled states after clicking radio items, from the designed start.
struct RuleCase {
  const char* name;
  // Group path and item index, clicked in this order; empty for the state at start.
  std::vector<std::pair<const char*, int>> clicks;
  int source, inference;             // selections afterwards
  bool sourceGroup, inferenceGroup;  // RadioGroup5, RadioGroup6 enabled
  // The expected states of Label2, of Label5, Label6 and Label12, and of CheckBox8, Label1 and
  // Label22, in that order.
  bool sampleSizeLabel, mcmcLabels, frequencyEstimation;
};

TEST_F(Windows, EnablingRulesFollowTheClickedRadioItems) {
  // The pairs of clicks show what a rule leaves behind. MDL moves the frequency source from 0 to
  // 1, and returning to Likelihood enables the group again but keeps 1, so the estimation controls
  // go off. Block Code after Single estimate moves the inference from 0 back to 1 and closes that
  // group.
  const RuleCase cases[] = {
      {"start", {}, 0, 1, true, true, true, false, true},
      {"MDL", {{"Form2/RadioGroup2", 1}}, 1, 1, false, false, false, true, true},
      {"MDL then Likelihood",
       {{"Form2/RadioGroup2", 1}, {"Form2/RadioGroup2", 0}},
       1,
       1,
       true,
       true,
       true,
       false,
       false},
      {"Block Code", {{"Form2/RadioGroup4", 2}}, 0, 1, true, false, false, true, true},
      {"Single estimate", {{"Form2/RadioGroup6", 0}}, 0, 0, true, true, false, false, true},
      {"Single estimate then Block Code",
       {{"Form2/RadioGroup6", 0}, {"Form2/RadioGroup4", 2}},
       0,
       1,
       true,
       false,
       false,
       true,
       true},
      {"frequencies from table", {{"Form2/RadioGroup5", 1}}, 1, 1, true, true, true, false, false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the windows and the state, so that no case starts from the clicks of the one
    // before. The calls stay paired: GoogleTest has already run SetUp once, and its own TearDown
    // at the end matches the last SetUp here.
    TearDown();
    SetUp();
    for (auto [group, item] : c.clicks) Click(group, item);
    EXPECT_EQ(Group("Form2/RadioGroup5")->ItemIndex(), c.source);
    EXPECT_EQ(Group("Form2/RadioGroup6")->ItemIndex(), c.inference);
    // The casts compare the radio index with the state's enum, so the enumerators must keep the
    // order of the items on screen.
    EXPECT_EQ(static_cast<int>(state_->job.frequencySource), c.source);
    EXPECT_EQ(static_cast<int>(state_->job.inference), c.inference);
    EXPECT_EQ(Enabled("RadioGroup5"), c.sourceGroup);
    EXPECT_EQ(Enabled("RadioGroup6"), c.inferenceGroup);
    EXPECT_EQ(Enabled("Label2"), c.sampleSizeLabel);
    for (const char* mcmc : {"Label5", "Label6", "Label12"}) EXPECT_EQ(Enabled(mcmc), c.mcmcLabels) << mcmc;
    for (const char* f : {"CheckBox8", "Label1", "Label22"}) EXPECT_EQ(Enabled(f), c.frequencyEstimation) << f;
    // Fields are never disabled, only their labels; statistics always enabled.
    for (const char* always : {"Edit1", "Edit19", "Edit2", "Edit7", "Edit8", "Edit10", "CheckBox1", "CheckBox3",
                               "CheckBox4", "CheckBox15", "RadioGroup3", "Label15"})
      EXPECT_TRUE(Enabled(always)) << always;
  }
}

// Every setting's control writes into the state at once, and shows the state.
TEST_F(Windows, EveryControlIsBoundToItsSetting) {
  // Changes are not undone between settings, so each step reads the current value first and checks
  // the change against that. A click here can also enable or disable controls that come later in
  // the list.
  for (const SettingKey& key : SettingKeys()) {
    SCOPED_TRACE(key.window + "." + key.control + " " + key.key);
    QWidget* form = Form(key.window);
    QWidget* w = Find(form, key.control.c_str());
    // Qt ignores clicks on disabled controls, and read-only ones take no typing, so neither could
    // show a change. Enabled is judged when the loop gets here, not at start.
    if (!w || key.kind == SettingKind::ReadOnly || !w->isEnabled()) continue;
    if (key.kind == SettingKind::Text) {
      auto* edit = qobject_cast<QLineEdit*>(w);
      // A copy, as the state's own string changes while the key is typed.
      const std::string before = *TextField(*state_, key);
      edit->setFocus();
      // Moves the cursor to the end and drops any selection, so the key is appended and does not
      // replace the text: "0.01" becomes "0.017".
      edit->end(false);
      QTest::keyClicks(edit, "7");
      EXPECT_EQ(*TextField(*state_, key), before + "7");
    } else if (key.kind == SettingKind::Box) {
      const bool before = *BoxField(*state_, key);
      qobject_cast<QCheckBox*>(w)->click();
      EXPECT_EQ(*BoxField(*state_, key), !before);
    } else {
      auto* group = qobject_cast<RadioGroup*>(w);
      const int items = static_cast<int>(group->Items().size());
      // Picks the following item and wraps round: item 1 of two leads to 0. A group with nothing
      // selected has index -1 and gets item 0.
      const int next = (group->ItemIndex() + 1) % items;
      group->findChildren<QRadioButton*>()[next]->click();
      EXPECT_EQ(group->ItemIndex(), next);
      // A setting may know more items than its group shows, the extra ones standing first. With
      // four known and three shown, button 1 is index 1 + 4 - 3 = 2 in the state; with equal
      // counts the two indexes agree.
      EXPECT_EQ(RadioIndex(*state_, key), next + static_cast<int>(key.items.size()) - items);
    }
  }
}

}  // namespace
}  // namespace tav::test

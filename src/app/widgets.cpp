// Building blocks of the windows: radio groups, the grid model, the generic
// binding of controls to the settings registry, and the control builders.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/app.h"
#include "app/form_parts.h"

namespace tav {

// ---- RadioGroup -----------------------------------------------------------------
RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  // SettingBinder finds the group by this name.
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    // The id is the item's position, which is what ItemIndex() and itemClicked report.
    buttons_->addButton(button, i);
    layout->addWidget(button);
  }
  layout->addStretch();
  // idClicked follows clicks by the user and not setChecked, so SetItemIndex() does not emit
  // itemClicked.
  connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

// Gives -1 when no button is checked.
int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

// Checks the button at index; an index without a button, such as -1, clears the choice.
void RadioGroup::SetItemIndex(int index) {
  if (index == ItemIndex()) return;
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // No item: an exclusive group cannot uncheck its checked button by itself.
  buttons_->setExclusive(false);
  if (QAbstractButton* checked = buttons_->checkedButton()) checked->setChecked(false);
  // Must be turned on again, or the user could check several buttons at once.
  buttons_->setExclusive(true);
}

QStringList RadioGroup::Items() const {
  QStringList items;
  for (QAbstractButton* b : buttons_->buttons()) items << b->text();
  return items;
}

// ---- TextGridModel --------------------------------------------------------------
TextGridModel::TextGridModel(const TextGrid& grid, QObject* parent, ShownCell shown)
    : QAbstractTableModel(parent), grid_(grid), shown_(std::move(shown)) {}

// Row 0 and column 0 of the grid hold the titles and are served by headerData(), so a grid of 11
// rows shows 10.
int TextGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.RowCount() - 1; }

int TextGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const GenotypeStore* panel = Panel();
  // A panel's loci follow the grid's own columns, one column each.
  return grid_.ColCount() - 1 + (panel ? panel->Loci() : 0);
}

// Keeps the address of the caller's shared pointer, not a copy of it, so that pointer must outlive
// its use here. No signal is sent: call Reload() afterwards, since the number of columns may
// change.
void TextGridModel::ShowPanel(const std::shared_ptr<const GenotypeStore>* panel) { panel_ = panel; }

QVariant TextGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Shifts to grid coordinates, past the title row and column.
  const int col = index.column() + 1, row = index.row() + 1;
  const GenotypeStore* panel = Panel();
  if (panel && col >= grid_.ColCount()) {
    // The grid may have more rows than the panel has individuals; those cells stay blank. Panel
    // cells have no tooltip.
    if (role != Qt::DisplayRole || row > panel->Individuals()) return {};
    // Loci count from 1. With ColCount() 4 the grid fills model columns 0 to 2; model column 3
    // gives col 4 and so locus 4 - 4 + 1 = 1.
    return QString::fromStdString(panel->GenotypeText(row, col - grid_.ColCount() + 1));
  }
  if (role == Qt::DisplayRole) return QString::fromStdString(shown_ ? shown_(col, row) : grid_.Cell(col, row));
  // shown_ may replace a cell's text on screen. The tooltip appears only where that text differs
  // from the stored one, and gives the stored one.
  if (role == Qt::ToolTipRole && shown_ && shown_(col, row) != grid_.Cell(col, row))
    return QString("Record number %1 in the table (Save Data Grid writes it)")
        .arg(QString::fromStdString(grid_.Cell(col, row)));
  return {};
}

QVariant TextGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  const GenotypeStore* panel = Panel();
  // The same boundary as in data(), written for a section from 0: with ColCount() 4, section 3
  // gives locus 3 + 2 - 4 = 1.
  if (panel && orientation == Qt::Horizontal && section + 1 >= grid_.ColCount())
    return QString::fromStdString(panel->Locus(section + 2 - grid_.ColCount()).name);
  // Column titles come from grid row 0, row titles from grid column 0.
  const std::string& text = orientation == Qt::Horizontal ? grid_.Cell(section + 1, 0) : grid_.Cell(0, section + 1);
  return QString::fromStdString(text);
}

Qt::ItemFlags TextGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The model reads the grid at each request and cannot see it change. A reset makes the views ask
// again for counts, titles and cells; they also lose their selection.
void TextGridModel::Reload() {
  beginResetModel();
  endResetModel();
}

// The view does not own the model, which must be kept alive elsewhere.
QTableView* MakeGridView(const QString& name, TextGridModel* model, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->horizontalHeader()->setDefaultSectionSize(64);
  view->verticalHeader()->setDefaultSectionSize(22);
  // Fixed heights keep the user from dragging single rows to another size.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->horizontalHeader()->setHighlightSections(false);
  // The fixed row and column stay visible even while their labels are empty.
  view->horizontalHeader()->setMinimumHeight(22);
  view->verticalHeader()->setMinimumWidth(40);
  return view;
}

// ---- SettingBinder --------------------------------------------------------------
struct SettingBinder::Bound {
  SettingKey key;
  // One of these three is set, according to the key's kind. Refresh() tests edit, then box, and
  // takes radio for granted when both are null.
  QLineEdit* edit = nullptr;
  QCheckBox* box = nullptr;
  RadioGroup* radio = nullptr;
  // A group whose registry has one item more than the window names a "no item"
  // entry first: registry index = window index + offset.
  int offset = 0;
};

// Links each setting of this window to its control by object name, so the form's controls must
// exist before the binder is made. A missing control or one of the wrong type throws
// std::logic_error with its name. The handlers capture this and are cut when form is destroyed;
// the binder and the state must therefore live as long as the form can send signals.
SettingBinder::SettingBinder(AppState& state, QWidget* form, const std::string& window, std::function<void()> changed)
    : state_(state) {
  for (const SettingKey& key : SettingKeys()) {
    if (key.window != window) continue;
    // Shared because the handler keeps a copy of the pointer beside the one in bound_; the entry
    // stays in place while bound_ grows.
    auto b = std::make_shared<Bound>();
    b->key = key;
    QWidget* widget = form->findChild<QWidget*>(QString::fromStdString(key.control));
    const std::string where = window + "." + key.control + " (" + key.key + ")";
    switch (key.kind) {
      case SettingKind::Text:
      case SettingKind::ReadOnly:
        b->edit = qobject_cast<QLineEdit*>(widget);
        if (!b->edit) throw std::logic_error("no edit field " + where);
        if (key.kind == SettingKind::Text)
          QObject::connect(b->edit, &QLineEdit::textEdited, form, [this, b, changed](const QString& text) {
            // textEdited comes from the user's typing and not from setText, so Refresh() cannot
            // run this handler and write back to the state.
            TypeText(state_, b->key, text.toStdString());
            changed();
          });
        break;
      case SettingKind::Box:
        b->box = qobject_cast<QCheckBox*>(widget);
        if (!b->box) throw std::logic_error("no check box " + where);
        // clicked, unlike toggled, is not sent by setChecked in Refresh().
        QObject::connect(b->box, &QCheckBox::clicked, form, [this, b, changed](bool checked) {
          *BoxField(state_, b->key) = checked;
          changed();
        });
        break;
      case SettingKind::Radio:
        b->radio = qobject_cast<RadioGroup*>(widget);
        if (!b->radio) throw std::logic_error("no radio group " + where);
        // With 4 items and 3 captions the offset is 1: a click on button 0 selects registry item
        // 1. The other way, registry item 0 becomes -1 in Refresh(), which leaves no button
        // checked.
        b->offset = static_cast<int>(key.items.size() - key.captions.size());
        QObject::connect(b->radio, &RadioGroup::itemClicked, form, [this, b, changed](int index) {
          SelectRadio(state_, b->key, index + b->offset);
          changed();
        });
        break;
    }
    // The meaning on the control and on the label beside it; a read-only
    // field's own tooltip shows its value.
    const QString tip = SettingToolTip(key.key);
    if (key.kind != SettingKind::ReadOnly) widget->setToolTip(tip);
    // "What's This?" (Shift+F1) shows the meaning with a link to the guide's row.
    widget->setWhatsThis("<p>" + tip.toHtmlEscaped() + "</p><p><a href=\"" + GuideLinkForSetting(key.key) +
                         "\">More in the User Guide</a></p>");
    // Labels are matched by their buddy, which AddField() sets; a label without one gets no
    // tooltip.
    for (QLabel* label : form->findChildren<QLabel*>())
      if (label->buddy() == widget) label->setToolTip(tip);
    bound_.push_back(std::move(b));
  }
}

// Copies the state into the controls and updates which are enabled. It must run after changes made
// outside the controls, as nothing here watches the state.
void SettingBinder::Refresh() {
  for (const auto& b : bound_) {
    QWidget* widget = nullptr;
    if (b->edit) {
      const QString text = QString::fromStdString(*TextField(state_, b->key));
      if (b->edit->text() != text) b->edit->setText(text);  // keeps the cursor while typing
      // A path is often wider than its read-only field: the tooltip shows it whole.
      if (b->key.kind == SettingKind::ReadOnly) b->edit->setToolTip(text);
      widget = b->edit;
    } else if (b->box) {
      b->box->setChecked(*BoxField(state_, b->key));
      widget = b->box;
    } else {
      b->radio->SetItemIndex(RadioIndex(state_, b->key) - b->offset);
      widget = b->radio;
    }
    // Set for read-only fields too, and on each refresh, so the enabled state follows the current
    // settings.
    widget->setEnabled(SettingEnabled(state_, b->key));
  }
}

// A key without help gives an empty string, which means no tooltip.
QString SettingToolTip(const std::string& key) {
  const SettingHelp* help = FindSettingHelp(key);
  return help ? QString::fromStdString(SettingHelpText(*help)) : QString();
}

// ---- control builders -----------------------------------------------------------
namespace parts {

// Returns the captions, not the registry's items, so button positions are the window indexes that
// SettingBinder shifts by its offset. An unknown key throws.
QStringList RadioCaptions(const char* key) {
  const SettingKey* setting = FindSetting(key);
  if (!setting) throw std::logic_error(std::string("no setting ") + key);
  QStringList captions;
  for (const std::string& caption : setting->captions) captions << QString::fromStdString(caption);
  return captions;
}

QLineEdit* Edit(const QString& name, bool readOnly) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setReadOnly(readOnly);
  return edit;
}

QLabel* Label(const QString& name, const QString& caption, bool bold) {
  auto* label = new QLabel(caption);
  if (!name.isEmpty()) label->setObjectName(name);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

QCheckBox* CheckBox(const QString& name, const QString& caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  return box;
}

QPushButton* Button(const QString& name, const QString& caption, bool bold) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  if (bold) {
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
  }
  return button;
}

QGroupBox* GroupBox(const QString& name, const QString& caption) {
  auto* box = new QGroupBox(caption);
  if (!name.isEmpty()) box->setObjectName(name);
  return box;
}

// Puts the label in column 0 and the field in column 1. The buddy link moves the focus from the
// label's shortcut and also lets SettingBinder give the label the field's tooltip. The field is
// returned for further setup, and the grid's widget becomes its parent.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& labelName, const QString& caption,
                    const QString& editName, bool readOnly) {
  QLabel* label = Label(labelName, caption);
  QLineEdit* edit = Edit(editName, readOnly);
  label->setBuddy(edit);
  edit->setMaximumWidth(110);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

QGroupBox* FieldGroup(const QString& name, const QString& caption, std::initializer_list<FieldRow> rows,
                      bool readOnly) {
  QGroupBox* box = GroupBox(name, caption);
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (const FieldRow& field : rows) AddField(grid, row++, field.labelName, field.caption, field.editName, readOnly);
  return box;
}

// The cast is not checked at run time: the group must have a grid layout, as those from
// FieldGroup() do.
QGridLayout* FieldGrid(QGroupBox* group) { return static_cast<QGridLayout*>(group->layout()); }

// Reaches the layouts that exist now, nested ones included, so call it after the form is built.
// Layouts inside group boxes also get narrower margins.
void Compact(QWidget* form) {
  for (QLayout* layout : form->findChildren<QLayout*>()) {
    layout->setSpacing(3);
    if (qobject_cast<QGroupBox*>(layout->parentWidget())) layout->setContentsMargins(6, 2, 6, 4);
  }
}

// The area takes ownership of the widget. The widget grows with the area, and scroll bars appear
// when it can shrink no further.
QWidget* Scrolled(QWidget* widget) {
  auto* area = new QScrollArea;
  area->setWidget(widget);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

namespace {

// The blocks go row by row, as many as fit the viewport's width; the rows are
// rebuilt only when that partition changes.
class ReflowArea : public QScrollArea {
 public:
  // The blocks become children of inner, so they survive when Arrange() deletes the row layouts,
  // and they are destroyed with the area.
  ReflowArea(std::vector<QWidget*> blocks, bool fill) : blocks_(std::move(blocks)), fill_(fill) {
    auto* inner = new QWidget;
    rows_ = new QVBoxLayout(inner);
    for (QWidget* block : blocks_) block->setParent(inner);
    setWidget(inner);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The real width is not known yet, so the blocks start out in one row; the first resize splits
    // it where needed.
    Arrange(QWIDGETSIZE_MAX);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Leaves room for the vertical scroll bar even while it is hidden, so that rows filled to the
    // limit still fit once it appears.
    Arrange(event->size().width() - verticalScrollBar()->sizeHint().width());
    QScrollArea::resizeEvent(event);
  }

 private:
  // Finds the first block of each row for this width, then rebuilds the rows if that list has
  // changed.
  void Arrange(int width) {
    const QMargins m = rows_->contentsMargins();
    // A layout's spacing can be negative when the style sets no single value; that would make the
    // sums below too small.
    const int spacing = std::max(rows_->spacing(), 0);
    std::vector<int> starts;  // the first block of each row
    int used = 0;
    for (size_t k = 0; k < blocks_.size(); ++k) {
      const int w = blocks_[k]->sizeHint().width();
      // With 382 pixels between the margins and spacing 6, blocks of 200, 150 and 100 give 200,
      // then 356, then 462, which is too wide: the third opens a new row and starts is {0, 2}. The
      // first block opens a row whatever its width, so no row is empty; a block that is too wide
      // is left to the horizontal scroll bar.
      if (starts.empty() || used + spacing + w > width - m.left() - m.right()) {
        starts.push_back(static_cast<int>(k));
        used = w;
      } else {
        used += spacing + w;
      }
    }
    // Most steps of a resize keep the same rows, and returning here avoids rebuilding the layouts
    // for them.
    if (starts == starts_) return;
    starts_ = starts;
    while (QLayoutItem* item = rows_->takeAt(0)) delete item;  // a row layout, not its widgets
    for (size_t r = 0; r < starts.size(); ++r) {
      auto* row = new QHBoxLayout;
      row->setSpacing(spacing);
      // A row ends where the next one starts, and the last row takes the remaining blocks.
      const size_t end = r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : blocks_.size();
      for (size_t k = static_cast<size_t>(starts[r]); k < end; ++k)
        row->addWidget(blocks_[k], fill_ ? 1 : 0, fill_ ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft);
      // Without fill the blocks keep their natural width, and this stretch takes the space to
      // their right. With fill they share the row's width by equal stretch factors.
      if (!fill_) row->addStretch();
      rows_->addLayout(row);
    }
    // Takes the spare height, so the rows stay together at the top. The loop that empties rows_
    // removes this stretch as well.
    rows_->addStretch();
  }

  std::vector<QWidget*> blocks_;
  bool fill_;
  QVBoxLayout* rows_;
  std::vector<int> starts_;
};

}  // namespace

// The area is returned without a parent, for the caller to place in a layout; it takes over the
// blocks.
QWidget* Reflowed(const std::vector<QWidget*>& blocks, bool fill) { return new ReflowArea(blocks, fill); }

}  // namespace parts
}  // namespace tav

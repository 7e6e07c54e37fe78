// The preview of "Import Data": the file's first rows under a role picker per
// column, with the delimiter, the reference year of the ages and the extra
// missing allele codes. The file is read again by the core when the delimiter
// changes; nothing is converted here.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

#include "app/app.h"

namespace tav {

namespace {

// Lets the user check and correct how a file will be imported. ShowImportPreview runs a dialog
// that works directly on the caller's table and options: Fill draws the table, ReadAgain replaces
// it for another delimiter, and Accept copies fields and roles back and converts, closing only
// when that succeeds. ShowPanelImportPreview serves SNP panels, which need no roles, and takes
// just a sample sheet and a reference year. Both return true only when the user accepted.
constexpr int kPreviewRows = 20;
constexpr int kPreviewColumns = 300;  // the rest keep their detected roles

struct DelimiterItem {
  const char* caption;
  char delimiter;
};
// The combo box is filled from this array, and ReadAgain uses the box's index to find the
// character here, with 0 asking for detection. The detecting entry must stay first, because the
// constructor rewrites the text of item 0.
const DelimiterItem kDelimiters[] = {
    {"Detected", 0}, {"Comma", ','}, {"Semicolon", ';'}, {"Tab", '\t'}, {"Blanks", ' '}};

class ImportPreview : public QDialog {
 public:
  // Keeps references to the table, the options and the result, so all three must outlive the
  // dialog. The fields start from the options passed in, and an unset value shows as an empty
  // field.
  ImportPreview(QWidget* parent, SourceTable& table, ImportOptions& options, std::optional<ImportedData>& converted)
      : QDialog(parent), table_(table), options_(options), converted_(converted) {
    setObjectName("ImportDialog");
    setWindowTitle("Import Data");
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel;
    summary_->setObjectName("ImportSummary");
    layout->addWidget(summary_);
    auto* form = new QFormLayout;
    delimiter_ = new QComboBox;
    delimiter_->setObjectName("DelimiterBox");
    for (const DelimiterItem& d : kDelimiters) delimiter_->addItem(d.caption);
    if (table_.format == ImportFormat::Delimited)
      delimiter_->setItemText(0, QString("Detected (%1)").arg(QString::fromStdString(DelimiterName(table_.delimiter))));
    // The other formats have no delimiter to choose, so the box is shown but cannot be used for
    // them.
    delimiter_->setEnabled(table_.format == ImportFormat::Delimited);
    form->addRow("Delimiter", delimiter_);
    year_ = new QLineEdit(options_.referenceYear ? QString::number(*options_.referenceYear) : QString());
    year_->setObjectName("ReferenceYearEdit");
    year_->setPlaceholderText("the latest birth year");
    year_->setToolTip("Ages are this year minus the birth year.");
    form->addRow("Reference year", year_);
    QStringList codes;
    for (const std::string& c : options_.missingCodes) codes << QString::fromStdString(c);
    missing_ = new QLineEdit(codes.join(", "));
    missing_->setObjectName("MissingCodesEdit");
    missing_->setPlaceholderText("besides NA, ?, empty, 0, -9 (comma-separated)");
    form->addRow("Missing allele codes", missing_);
    AddSnpFilterRows(form);
    layout->addLayout(form);
    grid_ = new QTableWidget;
    grid_->setObjectName("ImportPreview");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);
    error_ = new QLabel;
    error_->setObjectName("ImportError");
    error_->setStyleSheet("color: #b00020");
    error_->setWordWrap(true);
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Import");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the items are in: adding the first one moves the index from -1 to 0,
    // which would otherwise read the file again before the grid exists.
    connect(delimiter_, &QComboBox::currentIndexChanged, this, [this](int index) { ReadAgain(index); });
    Fill();
    resize(860, 520);
  }

 private:
  // Draws everything from table_, so it serves the first showing and each new delimiter. The role
  // boxes are made anew, and choices made in the old ones are gone.
  void Fill() {
    summary_->setText(QString::fromStdString(
        table_.path + ": " + table_.FormatName() + ", " + IntToStr(static_cast<long long>(table_.rows.size())) +
        " records, " + IntToStr(static_cast<long long>(table_.header.size())) +
        " columns. Choose the role of each column." +
        (table_.header.size() > kPreviewColumns
             ? " Columns after the first " + IntToStr(kPreviewColumns) + " keep their detected roles."
             : "")));
    const int columns = std::min<int>(kPreviewColumns, static_cast<int>(table_.header.size()));
    const int rows = std::min<int>(kPreviewRows, static_cast<int>(table_.rows.size()));
    grid_->clear();
    grid_->setColumnCount(columns);
    // Row 0 holds the role boxes, so the record with index r goes into row r + 1. Five records
    // need six rows, labelled Role and 1 to 5.
    grid_->setRowCount(rows + 1);
    QStringList header;
    for (int c = 0; c < columns; ++c) header << QString::fromStdString(table_.header[static_cast<size_t>(c)]);
    grid_->setHorizontalHeaderLabels(header);
    QStringList rowLabels{"Role"};
    for (int r = 1; r <= rows; ++r) rowLabels << QString::number(r);
    grid_->setVerticalHeaderLabels(rowLabels);
    for (int c = 0; c < columns; ++c) {
      auto* role = new QComboBox;
      role->setObjectName("Role" + QString::number(c + 1));
      for (const ColumnRole r : AllColumnRoles()) role->addItem(ColumnRoleName(r));
      const auto& roles = AllColumnRoles();
      // The index in the box equals the index in AllColumnRoles, because the items were added in
      // that order. Accept relies on this to turn the choice back into a role.
      role->setCurrentIndex(static_cast<int>(
          std::find(roles.begin(), roles.end(), table_.roles[static_cast<size_t>(c)]) - roles.begin()));
      grid_->setCellWidget(0, c, role);
      for (int r = 0; r < rows; ++r) {
        const StringArray& cells = table_.rows[static_cast<size_t>(r)];
        // A row may have fewer cells than the header. The size test shows a blank there where
        // indexing would run past the end.
        grid_->setItem(r + 1, c,
                       new QTableWidgetItem(QString::fromStdString(
                           static_cast<size_t>(c) < cells.size() ? cells[static_cast<size_t>(c)] : "")));
      }
    }
    grid_->resizeColumnsToContents();
  }

  // Works on a copy of the options, so the delimiter is stored only once the file could be read
  // with it. If ReadSourceTable throws, table_ is not assigned, and the grid goes on showing the
  // table it had, with the message below it.
  void ReadAgain(int index) {
    ImportOptions again = options_;
    again.delimiter = kDelimiters[index].delimiter;
    // The format is fixed so that it is not detected anew. The old roles are dropped because
    // another delimiter can split the lines into different columns.
    again.format = ImportFormat::Delimited;
    again.roles.clear();
    try {
      table_ = ReadSourceTable(table_.path, again);
      options_.delimiter = again.delimiter;
      error_->clear();
      Fill();
    } catch (const std::exception& e) {
      error_->setText(QString::fromStdString(e.what()));
    }
  }

  // Checks the fields in turn and returns at the first bad one, with its message shown and the
  // dialog still open. Options written before that point stay written, and the next attempt sets
  // them again.
  void Accept() {
    const QString year = year_->text().trimmed();
    int32_t value = 0;
    if (!year.isEmpty() && !TryStrToInt(year.toStdString(), value)) {
      error_->setText("The reference year '" + year + "' is not a whole number.");
      return;
    }
    options_.referenceYear = year.isEmpty() ? std::nullopt : std::optional<int>(value);
    // Cleared first, so a second attempt does not add the codes twice. Blank parts are dropped and
    // the rest trimmed: 99, ,88 gives 99 and 88.
    options_.missingCodes.clear();
    for (const QString& code : missing_->text().split(',', Qt::SkipEmptyParts))
      if (!code.trimmed().isEmpty()) options_.missingCodes.push_back(code.trimmed().toStdString());
    if (!ReadSnpFilters()) return;
    // Runs over the columns of the grid and not of the table, so columns beyond the preview keep
    // their detected roles.
    for (int c = 0; c < grid_->columnCount(); ++c)
      if (auto* role = qobject_cast<QComboBox*>(grid_->cellWidget(0, c)))
        SetColumnRole(table_, c, AllColumnRoles()[static_cast<size_t>(role->currentIndex())]);
    // Roles that do not convert (an allele column without its partner, a value
    // that is no allele) are said here, with the choices still open to change.
    try {
      // The result is stored before accept is called, so an accepted dialog leaves the caller a
      // finished conversion made from exactly these roles and options.
      converted_ = ConvertSourceTable(table_, options_);
    } catch (const std::exception& e) {
      error_->setText(QString::fromStdString(e.what()));
      return;
    }
    accept();
  }

  // The import filters of two-allele panels (import-data --min-call-rate,
  // --min-maf, --exclude-duplicates); empty fields ask for none.
  void AddSnpFilterRows(QFormLayout* form) {
    // An unset filter shows as an empty field and not as 0, because 0 is a value that can be
    // entered and is stored as such.
    const auto share = [](const std::optional<double>& v) { return v ? QString::number(*v) : QString(); };
    minCallRate_ = new QLineEdit(share(options_.snp.minCallRate));
    minCallRate_->setObjectName("MinCallRateEdit");
    minCallRate_->setPlaceholderText("none (SNP data: e.g. 0.9)");
    minCallRate_->setToolTip("Exclude the SNPs, then the samples, typed in less than this share.");
    form->addRow("Minimum call rate", minCallRate_);
    minMaf_ = new QLineEdit(share(options_.snp.minMaf));
    minMaf_->setObjectName("MinMafEdit");
    minMaf_->setPlaceholderText("none (SNP data: e.g. 0.01)");
    minMaf_->setToolTip("Exclude the two-allele loci of a lower minor allele frequency.");
    form->addRow("Minimum minor allele frequency", minMaf_);
    duplicates_ = new QCheckBox("Exclude the later sample of each duplicate pair");
    duplicates_->setObjectName("ExcludeDuplicatesBox");
    duplicates_->setChecked(options_.snp.excludeDuplicates);
    form->addRow("Duplicate samples", duplicates_);
  }
  // Reads both shares by the same rules: a blank field unsets the filter, a number from 0 to 1
  // inclusive is stored, and anything else stops with a message naming the field. So 0.9 is kept
  // and 90 is refused.
  bool ReadSnpFilters() {
    // Each entry pairs a field with a pointer to the option it fills, so assigning through the
    // pointer changes options_ itself.
    for (auto [edit, field, caption] : {std::tuple{minCallRate_, &options_.snp.minCallRate, "minimum call rate"},
                                        std::tuple{minMaf_, &options_.snp.minMaf, "minimum minor allele frequency"}}) {
      const QString text = edit->text().trimmed();
      double value = 0;
      if (text.isEmpty()) {
        field->reset();
      } else if (TryStrToFloat(text.toStdString(), value) && value >= 0 && value <= 1) {
        *field = value;
      } else {
        error_->setText(QString("The %1 '%2' is not a number from 0 to 1.").arg(caption, text));
        return false;
      }
    }
    options_.snp.excludeDuplicates = duplicates_->isChecked();
    return true;
  }

  // These are the caller's own objects. ReadAgain and Accept write to them while the dialog is
  // open, so they may have changed even when the user cancels in the end.
  SourceTable& table_;
  ImportOptions& options_;
  // The widgets belong to the dialog through its layouts and are deleted with it, so these plain
  // pointers are not freed here.
  QLineEdit* minCallRate_;
  QLineEdit* minMaf_;
  QCheckBox* duplicates_;
  std::optional<ImportedData>& converted_;  // the conversion that passed, kept for the command
  QLabel* summary_;
  QComboBox* delimiter_;
  QLineEdit* year_;
  QLineEdit* missing_;
  QTableWidget* grid_;
  QLabel* error_;
};

}  // namespace

bool ShowImportPreview(QWidget* parent, SourceTable& table, ImportOptions& options,
                       std::optional<ImportedData>& converted) {
  ImportPreview dialog(parent, table, options, converted);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tav

namespace tav {

namespace {

// A SNP panel's import: the genotypes need no roles; the sample sheet joins
// sexes, birth years and parents by ID.
class PanelImportPreview : public QDialog {
 public:
  // PATH is only displayed, and the panel file is not opened by this dialog.
  PanelImportPreview(QWidget* parent, const std::string& path, ImportOptions& options)
      : QDialog(parent), options_(options) {
    setObjectName("PanelImportDialog");
    setWindowTitle("Import Data");
    auto* layout = new QVBoxLayout(this);
    auto* summary =
        new QLabel(QString("%1\nSNP genotypes, held packed. Choose the sample sheet (a table with a header: "
                           "id and any of sex, birth year or age, dam, sire, group, flag) to join by ID.")
                       .arg(QString::fromStdString(path)));
    summary->setObjectName("ImportSummary");
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* form = new QFormLayout;
    sheet_ = new QLineEdit(QString::fromStdString(options_.samples));
    sheet_->setObjectName("SampleSheetEdit");
    sheet_->setPlaceholderText("none: every sex and age unknown");
    auto* choose = new QPushButton("Choose...");
    choose->setObjectName("SampleSheetButton");
    connect(choose, &QPushButton::clicked, this, [this] {
      const QString file = QFileDialog::getOpenFileName(this, "Sample Sheet", sheet_->text(),
                                                        "Tables (*.csv *.tsv *.txt);;All files (*)");
      // A cancelled file dialog returns an empty name, which would wipe the sheet already entered.
      if (!file.isEmpty()) sheet_->setText(file);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(sheet_);
    row->addWidget(choose);
    form->addRow("Sample sheet", row);
    year_ = new QLineEdit(options_.referenceYear ? QString::number(*options_.referenceYear) : QString());
    year_->setObjectName("ReferenceYearEdit");
    year_->setPlaceholderText("the latest birth year");
    form->addRow("Reference year", year_);
    layout->addLayout(form);
    error_ = new QLabel;
    error_->setObjectName("ImportError");
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }

 private:
  void Accept() {
    // The year counts only together with a sample sheet, which is where the birth years come from.
    // With the sheet field empty, the year is neither checked nor stored, and referenceYear ends
    // up unset.
    const std::string year = sheet_->text().isEmpty() ? std::string() : year_->text().trimmed().toStdString();
    int32_t value = 0;
    if (!year.empty() && !TryStrToInt(year, value)) {
      error_->setText(QString("'%1' is not a year").arg(QString::fromStdString(year)));
      return;
    }
    options_.referenceYear = year.empty() ? std::nullopt : std::optional<int>(value);
    // Only the name is stored, since the sheet is not read here. An empty name means that no sheet
    // is joined.
    options_.samples = sheet_->text().trimmed().toStdString();
    accept();
  }

  ImportOptions& options_;
  QLineEdit* sheet_;
  QLineEdit* year_;
  QLabel* error_;
};

}  // namespace

// Options change only on acceptance, as Accept writes them after the year has passed its check. A
// cancelled dialog returns false and leaves them as they were.
bool ShowPanelImportPreview(QWidget* parent, const std::string& path, ImportOptions& options) {
  PanelImportPreview dialog(parent, path, options);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tav

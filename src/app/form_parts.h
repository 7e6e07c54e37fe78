// Small builders shared by the windows: named controls with their captions,
// label + field rows, a scrolling page.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tav::parts {

QLineEdit* Edit(const QString& name, bool readOnly = false);
QLabel* Label(const QString& name, const QString& caption, bool bold = false);
QCheckBox* CheckBox(const QString& name, const QString& caption);
QPushButton* Button(const QString& name, const QString& caption, bool bold = false);
QGroupBox* GroupBox(const QString& name, const QString& caption);
// The item captions of the radio group of a settings key, from the registry.
QStringList RadioCaptions(const char* key);
// One row of GRID: the label (named LABELNAME, may be empty) and the field.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& labelName, const QString& caption,
                    const QString& editName, bool readOnly = false);
// One label + field row of a group: the label's name (may be empty), its
// caption and the field's name.
struct FieldRow {
  QString labelName;
  QString caption;
  QString editName;
};
// A group box whose grid layout holds ROWS from row 0 (AddField each); rows
// added later go into the same grid (FieldGrid).
QGroupBox* FieldGroup(const QString& name, const QString& caption, std::initializer_list<FieldRow> rows,
                      bool readOnly = false);
QGridLayout* FieldGrid(QGroupBox* group);
// Narrow margins and spacing for every layout inside FORM, so a window of the
// designed size shows its whole page.
void Compact(QWidget* form);
// WIDGET inside a scroll area, so a small window still reaches every control.
QWidget* Scrolled(QWidget* widget);
// BLOCKS side by side in a scroll area, wrapped into further rows when the
// area is narrower than their widths: a narrow (tiled) window scrolls down,
// never cuts a block at its right edge. FILL: the blocks of a row share its
// width; else each keeps its own and the row ends in space.
QWidget* Reflowed(const std::vector<QWidget*>& blocks, bool fill);

}  // namespace tav::parts

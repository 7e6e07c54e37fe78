// "MemoForm", the append-only memo, and the About box.
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/app.h"

namespace tav {

// Holds two windows: a read-only text view that follows the lines of a memo, and the About box.
// The view keeps a reference to the memo, which must outlive it, and nothing here tells it of new
// lines, so they appear only when Refresh is called; the constructor does so once for the lines
// already there. The About box is filled at construction and afterwards only shown and hidden.
TForm3::TForm3(const Memo& memo, QWidget* parent) : QWidget(parent), memo_(memo) {
  setObjectName("Form3");
  setWindowTitle("MemoForm");
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo1_);
  resize(870, 640);
  Refresh();
}

// shown_ counts the memo lines already in the view, and only later ones are added: with shown_ at
// 3 and 5 lines in the memo, indexes 3 and 4 are appended. Changes to lines before that point are
// not picked up.
void TForm3::Refresh() {
  const StringArray& lines = memo_.Lines();
  if (lines.size() <= shown_) return;
  QStringList added;
  for (size_t i = shown_; i < lines.size(); ++i) added << QString::fromStdString(lines[i]);
  // The empty document already is the memo's first (empty) line.
  if (shown_ == 0) memo1_->setPlainText(added.join('\n'));
  else memo1_->appendPlainText(added.join('\n'));
  shown_ = lines.size();
  memo1_->moveCursor(QTextCursor::End);
  // Going to the end of a long last line may scroll sideways, so the view is set back to the line
  // starts.
  memo1_->horizontalScrollBar()->setValue(0);
}

namespace {

// The About box's small picture: a founder pair and their offspring.
QPixmap PedigreePicture() {
  QPixmap picture(48, 48);
  // A new pixmap's content is undefined until it is filled.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 120), 2));
  // The lines come before the shapes, whose fill covers their ends: this one runs from x 14 to 34,
  // into the square (4 to 16) and the circle (32 to 44).
  p.drawLine(14, 12, 34, 12);
  p.drawLine(24, 12, 24, 30);
  p.drawLine(12, 30, 36, 30);
  p.drawLine(12, 30, 12, 36);
  p.drawLine(36, 30, 36, 36);
  p.setBrush(QColor(120, 160, 210));
  p.drawRect(4, 6, 12, 12);
  p.drawEllipse(QPoint(38, 12), 6, 6);
  p.drawRect(6, 36, 12, 10);
  p.drawEllipse(QPoint(36, 41), 5, 5);
  return picture;
}

}  // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName("Form5");
  setWindowTitle("About");
  setModal(false);
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* picture = new QLabel;
  picture->setObjectName("Image1");
  picture->setPixmap(PedigreePicture());
  auto* title = new QLabel("Tavolin Version 2.00 [Beta]");
  title->setObjectName("ProductName");
  QFont font("Arial");
  font.setPixelSize(13);
  title->setFont(font);
  // The build's version, the same that tavolin-batch --version prints.
  auto* version = new QLabel(QString("Version ") + ProgramVersion());
  version->setObjectName("Version");
  auto* licence = new QLabel("Licence: MIT, \u00a9 The Tavolin developers");
  licence->setObjectName("Licence");
  auto* texts = new QVBoxLayout;
  texts->addWidget(title);
  texts->addWidget(version);
  texts->addWidget(licence);
  auto* row = new QHBoxLayout(panel);
  row->addWidget(picture);
  row->addLayout(texts, 1);
  auto* ok = new QPushButton("OK");
  ok->setObjectName("Button1");
  // Hidden, not destroyed: the main form shows this one object again and reads its geometry when
  // it closes.
  connect(ok, &QPushButton::clicked, this, &QWidget::hide);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  resize(379, 173);
}

}  // namespace tav

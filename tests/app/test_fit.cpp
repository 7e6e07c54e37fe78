// Every caption and field readable at 1366 x 768: each window maximised in the
// frame, and all of them tiled, draw every label, box, radio item and button
// at its full width, and every control either lies inside its window or
// inside a scroll area that reaches it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "app_test.h"

namespace tav::test {
namespace {

QString Caption(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return w->objectName();
}

bool InsideScrollArea(QWidget* w, QWidget* top) {
  for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<QScrollArea*>(p)) return true;
  return false;
}

// The controls of FORM that a user reads, drawn narrower than their text or
// outside their window where nothing scrolls to them.
QStringList Clipped(QWidget* form, QMdiSubWindow* sub) {
  QStringList found;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(sub) || w->width() == 0) continue;
    const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                      qobject_cast<QPushButton*>(w);
    if (auto* l = qobject_cast<QLabel*>(w); l && (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()))
      continue;
    const QString where = form->objectName() + "/" + w->objectName() + " '" + Caption(w) + "'";
    if (text && w->width() < w->sizeHint().width())
      found << where + QString(" %1 of %2 px wide").arg(w->width()).arg(w->sizeHint().width());
    if ((text || qobject_cast<QLineEdit*>(w)) && !InsideScrollArea(w, sub)) {
      const QRect inSub(w->mapTo(sub, QPoint(0, 0)), w->size());
      if (!sub->rect().contains(inSub)) found << where + " outside its window";
    }
  }
  return found;
}

class Fit : public AppTest {
 protected:
  std::vector<QWidget*> Children() const { return {form1_->Form2(), form1_->Form3(), form1_->Form4()}; }
  std::vector<QWidget*> Forms() const {
    return {form1_->Form2(), form1_->Form3(), form1_->Form4(), form1_->Results(), form1_->Study()};
  }
  void Settle() {
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
  }
};

TEST_F(Fit, EveryCaptionIsReadableMaximisedAndTiledAt1366x768) {
  form1_->showNormal();
  form1_->resize(1366, 768);
  Settle();
  // The frame itself fits: no child asks for more than the screen.
  EXPECT_EQ(form1_->size(), QSize(1366, 768))
      << form1_->minimumSizeHint().width() << " x " << form1_->minimumSizeHint().height();
  QStringList clipped;
  for (QWidget* form : Forms()) {
    QMdiSubWindow* sub = form1_->SubWindowOf(form);
    sub->showMaximized();
    Settle();
    // The sibling page of the job window too.
    auto* pages = form->findChild<QTabWidget*>("PageControl1");
    for (int page = 0; page < (pages && form == form1_->Form2() ? 2 : 1); ++page) {
      if (pages && form == form1_->Form2()) {
        pages->setTabVisible(page, true);
        pages->setCurrentIndex(page);
        Settle();
      }
      clipped << Clipped(form, sub);
    }
  }
  for (QWidget* form : Forms()) form1_->SubWindowOf(form)->showNormal();
  for (QWidget* form : Children()) form1_->SubWindowOf(form)->show();
  form1_->MdiArea()->tileSubWindows();
  Settle();
  for (QWidget* form : Children()) clipped << Clipped(form, form1_->SubWindowOf(form));
  EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
}

}  // namespace
}  // namespace tav::test

// Every caption and field readable at 1366 x 768: each window maximised in the
// frame, and all of them tiled, draw every label, box title, radio item,
// button, tab title and read-only field at its full width; every control lies
// inside its window or inside a scroll area that reaches it by scrolling down
// (none is cut at a scroll area's side); and tiling keeps the frame on screen.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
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

QScrollArea* ScrollAreaOf(QWidget* w, QWidget* top) {
  for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
  return nullptr;
}
bool InsideScrollArea(QWidget* w, QWidget* top) { return ScrollAreaOf(w, top) != nullptr; }

// A scroll area may hold a page taller than the window, never one wider: a
// control it cuts at its left or right edge shows a cut caption.
bool CutSideways(QWidget* w, QWidget* top) {
  QScrollArea* area = ScrollAreaOf(w, top);
  if (!area) return false;
  const QRect inView(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
  return inView.left() < 0 || inView.right() >= area->viewport()->width();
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
    // A box's title is drawn in the box's own width.
    if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->title().isEmpty()) {
      const int needed = box->fontMetrics().horizontalAdvance(box->title()) + 8;
      if (box->width() < needed)
        found << form->objectName() + "/box '" + box->title() + QString("' %1 of %2 px").arg(box->width()).arg(needed);
    }
    // A read-only field shows its whole text (the Current Directory).
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly() && !edit->text().isEmpty()) {
      const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 8;
      if (edit->width() < needed)
        found << where + " '" + edit->text() + QString("' %1 of %2 px").arg(edit->width()).arg(needed);
    }
    // A tab's title is not elided, and every tab lies inside its bar.
    if (auto* bar = qobject_cast<QTabBar*>(w))
      for (int tab = 0; tab < bar->count(); ++tab) {
        if (!bar->isTabVisible(tab)) continue;
        const QRect r = bar->tabRect(tab);
        const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(tab));
        if (r.width() < needed || !bar->rect().contains(r))
          found << form->objectName() + "/tab '" + bar->tabText(tab) + "' cut";
      }
    if ((text || qobject_cast<QLineEdit*>(w)) && CutSideways(w, sub)) found << where + " cut by its scroll area";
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

// Tiling every window, the Results and study windows too, keeps the frame on
// the screen and every window in its tile: no window's minimum size
// stretches the frame or its tile.
TEST_F(Fit, TilingEveryWindowKeepsTheFrameOnTheScreen) {
  form1_->showNormal();
  form1_->resize(1366, 768);
  Settle();
  for (QWidget* form : Forms()) form1_->SubWindowOf(form)->show();
  form1_->MdiArea()->tileSubWindows();
  Settle();
  QString hints;
  for (QWidget* form : Forms())
    hints += form->objectName() + QString(" %1 x %2; ")
                                      .arg(form1_->SubWindowOf(form)->minimumSizeHint().width())
                                      .arg(form1_->SubWindowOf(form)->minimumSizeHint().height());
  EXPECT_EQ(form1_->size(), QSize(1366, 768)) << hints.toStdString();
  // Every window within its tile: nothing is reached by scrolling the frame's area.
  const QRect area = form1_->MdiArea()->viewport()->rect();
  for (QWidget* form : Forms()) {
    const QRect tile = form1_->SubWindowOf(form)->geometry();
    EXPECT_TRUE(area.contains(tile)) << form->objectName().toStdString() << " at " << tile.x() << "," << tile.y() << " "
                                     << tile.width() << " x " << tile.height() << " in " << area.width() << " x "
                                     << area.height();
  }
  EXPECT_LE(form1_->minimumSizeHint().width(), 1366);
  EXPECT_LE(form1_->minimumSizeHint().height(), 768);
}

}  // namespace
}  // namespace tav::test

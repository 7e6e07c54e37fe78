// The pedigree diagram of the Results window: generations by age, drawn from
// the core's layout, only the part in view.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"

namespace tav {

namespace {

// Draws a pedigree as boxes joined by lines and lets the user pan, zoom, select and export it.
// Load computes the full layout once; ShowFocus swaps in a smaller one and ShowFull puts the full
// one back. Layout positions are in slots and ranks, which NodeCentre turns into scene units, and
// a scene point appears on the screen at scene * scale_ + offset_. Painting and both exports go
// through Draw, while the mouse handlers invert that mapping to find a record. Record 0 stands for
// "none" throughout, and fitted_ tells whether a resize may refit the view.
constexpr double kSlot = 90, kRank = 70, kNodeWidth = 76, kNodeHeight = 24, kLeft = 80, kTop = 20;
const QColor kDam(200, 40, 40), kSire(40, 70, 200), kOther(120, 120, 120);
const QColor kSelected(255, 200, 0), kParent(255, 170, 170), kChild(170, 230, 170);

// The bounding box of points (a QRectF of zero size is null, and a union
// with a null rectangle ignores it, so points are joined here).
QRectF Around(const std::vector<QPointF>& points) {
  double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x()), right = std::max(right, p.x());
    top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

PedigreeDiagramView::PedigreeDiagramView(QWidget* parent) : QWidget(parent) {
  setObjectName("PedigreeDiagram");
  setMouseTracking(false);
  setMinimumSize(200, 150);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// Takes the new table and chooses its layout: Graphviz when the table is small enough and the call
// succeeds, else LayOutPedigree. A null table leaves both layouts null, which the drawing and
// hit-testing methods accept.
void PedigreeDiagramView::Load(std::shared_ptr<const ResultTable> table) {
  table_ = std::move(table);
  full_.reset();
  usesDot_ = false;
  // Records count from 1 and row 0 is no individual, hence the minus one: 301 rows are 300
  // individuals.
  if (table_ && static_cast<int>(table_->rows.size()) - 1 <= kDotLayoutLimit) {
    try {
      full_ = std::make_shared<const DiagramLayout>(LayOutWithDot(*table_));
      usesDot_ = true;
    } catch (const std::exception&) {  // no Graphviz: the generations by age below
    }
  }
  if (table_ && !full_) full_ = std::make_shared<const DiagramLayout>(LayOutPedigree(*table_));
  // The shown layout shares the full one, so leaving a focus later costs no new layout.
  layout_ = full_;
  focus_ = 0;
  // A selection from the previous table must not survive, because Draw uses it to index the new
  // table's rows. No signal is sent here.
  selected_ = 0;
  FitAll();
}

// Replaces only layout_ and leaves full_ alone for ShowFull. Record 0 or one past the table
// changes nothing.
void PedigreeDiagramView::ShowFocus(int record, int generations) {
  if (!table_ || record <= 0 || record >= static_cast<int>(table_->rows.size())) return;
  focus_ = record;
  layout_ = std::make_shared<const DiagramLayout>(LayOutFocus(*table_, record, generations));
  FitAll();
  Select(record);
}

void PedigreeDiagramView::ShowFull() {
  focus_ = 0;
  layout_ = full_;
  FitAll();
  // Selecting the same record again repaints it in the full layout and tells the listeners once
  // more.
  Select(selected_);
}

// Moves or zooms the view just enough to show a record with its parents. Parents without a place
// in the current layout are left out, and a view that already shows the family is not touched, so
// it also stays fitted.
void PedigreeDiagramView::BringParentsIntoView(int record) {
  if (!layout_ || record <= 0 || !layout_->placed[static_cast<size_t>(record)]) return;
  std::vector<QPointF> points{NodeCentre(record)};
  const ParentPair& p = table_->rows[static_cast<size_t>(record)].assigned;
  for (const int32_t r : {p.parent1, p.parent2})
    if (r > 0 && layout_->placed[static_cast<size_t>(r)]) points.push_back(NodeCentre(r));
  QRectF family = Around(points);
  // The points are node centres, so half a node is added on each side, and 10 units of margin. A
  // lone record gives a box of 96 by 44.
  family.adjust(-kNodeWidth / 2 - 10, -kNodeHeight / 2 - 10, kNodeWidth / 2 + 10, kNodeHeight / 2 + 10);
  // The widget's rectangle in scene units, by inverting the mapping: with offset (100, 50) and
  // scale 2 the view starts at scene point (-50, -25).
  const QRectF shown(-offset_ / scale_, QSizeF(width(), height()) / scale_);
  if (shown.contains(family)) return;
  fitted_ = false;
  if (family.width() > shown.width() || family.height() > shown.height()) {
    // Too wide at this zoom: zoom out until they fit, centred on them.
    scale_ = std::clamp(std::min(width() / family.width(), height() / family.height()), 0.002, 8.0);
    offset_ = QPointF(width() / 2.0, height() / 2.0) - family.center() * scale_;
    update();
    return;
  }
  // The least move that shows them all.
  QPointF move(0, 0);
  // The family is no larger than the view here, so lining up one edge cannot push the opposite one
  // out.
  if (family.left() < shown.left()) move.setX(family.left() - shown.left());
  else if (family.right() > shown.right()) move.setX(family.right() - shown.right());
  if (family.top() < shown.top()) move.setY(family.top() - shown.top());
  else if (family.bottom() > shown.bottom()) move.setY(family.bottom() - shown.bottom());
  // Moving the view right means moving the drawing left, hence the minus; the factor turns scene
  // units into pixels.
  offset_ -= move * scale_;
  update();
}

// Scene extent with margins; a layout 3 slots wide with 2 ranks gives 80 + 270 + 20 = 370 by 20 +
// 140 + 20 = 180. It is empty without a layout, which FitAll and the exports test for.
QSizeF PedigreeDiagramView::SceneSize() const {
  if (!layout_) return {0, 0};
  return {kLeft + layout_->width * kSlot + 20, kTop + static_cast<double>(layout_->ranks.size()) * kRank + 20};
}

// Centre of a node from the left top corner its slot and rank give: slot 2, rank 1 is (80 + 180 +
// 38, 20 + 70 + 12) = (298, 102). Nothing is checked, so callers need a layout and a record placed
// in it.
QPointF PedigreeDiagramView::NodeCentre(int record) const {
  return {kLeft + layout_->x[static_cast<size_t>(record)] * kSlot + kNodeWidth / 2,
          kTop + layout_->y[static_cast<size_t>(record)] * kRank + kNodeHeight / 2};
}

// Sets fitted_, so that resizeEvent repeats the fit until a zoom, pan or jump clears it.
void PedigreeDiagramView::FitAll() {
  fitted_ = true;
  const QSizeF s = SceneSize();
  if (s.isEmpty() || width() <= 0 || height() <= 0) {
    scale_ = 1;
    offset_ = {};
  } else {
    scale_ = std::min(width() / s.width(), height() / s.height());
    // The ceiling is 2 here, against 8 for zooming by hand, so a tiny pedigree is not blown up. A
    // scene of 370 by 180 in a 740 by 540 view gets scale 2 and offset (0, 90).
    scale_ = std::clamp(scale_, 0.002, 2.0);
    offset_ = QPointF((width() - s.width() * scale_) / 2, (height() - s.height() * scale_) / 2);
  }
  update();
}

// Zooms about the middle of the widget. The offset is worked out from the clamped scale, so the
// middle also stays put at the limits. At width 800, offset 0 and scale 1, a factor of 1.5 gives
// an x offset of 400 - 600 = -200.
void PedigreeDiagramView::ZoomBy(double factor) {
  fitted_ = false;
  const QPointF centre(width() / 2.0, height() / 2.0);
  const QPointF scene = (centre - offset_) / scale_;
  scale_ = std::clamp(scale_ * factor, 0.002, 8.0);
  offset_ = centre - scene * scale_;
  update();
}

int PedigreeDiagramView::RecordAt(const QPointF& point) const {
  if (!layout_) return 0;
  const QPointF s = (point - offset_) / scale_;
  const double r = std::floor((s.y() - kTop) / kRank);
  // The space between ranks hits nothing: scene y 50 falls in rank 0 but 30 below its top, and a
  // node is only 24 high.
  if (r < 0 || r >= static_cast<double>(layout_->ranks.size()) || s.y() - kTop - r * kRank > kNodeHeight) return 0;
  const double x = (s.x() - kLeft) / kSlot;  // in slots; a node covers [x, x + width)
  const auto& rank = layout_->ranks[static_cast<size_t>(r)];
  // Relies on each rank being sorted by x. The search finds the first node that starts right of
  // the point, so only the one before it can cover the point.
  auto after = std::upper_bound(rank.begin(), rank.end(), x,
                                [this](double v, int32_t i) { return v < layout_->x[static_cast<size_t>(i)]; });
  if (after == rank.begin()) return 0;
  const int32_t i = *(after - 1);
  // A node fills 76 / 90, about 0.84, of its slot: 0.5 past its left edge is a hit, 0.9 is the gap
  // after it.
  return x - layout_->x[static_cast<size_t>(i)] <= kNodeWidth / kSlot ? i : 0;
}

void PedigreeDiagramView::Select(int record) {
  selected_ = record;
  update();
  emit selected(record);
}

// Centres the view on a record and its close family, then selects it. A record missing from a
// focused layout brings the full layout back first, since the positions below are read from
// whichever layout is current.
void PedigreeDiagramView::ShowRecord(int record) {
  if (!layout_ || record <= 0 || record >= static_cast<int>(layout_->x.size())) return;
  if (!layout_->placed[static_cast<size_t>(record)]) ShowFull();
  // The individual with its parents and offspring in view, as far as the
  // names stay readable.
  std::vector<QPointF> points{NodeCentre(record)};
  const ParentPair& p = table_->rows[static_cast<size_t>(record)].assigned;
  for (const int32_t r : {p.parent1, p.parent2})
    if (r > 0 && layout_->placed[static_cast<size_t>(r)]) points.push_back(NodeCentre(r));
  for (const int32_t c : layout_->offspring[static_cast<size_t>(record)])
    if (layout_->placed[static_cast<size_t>(c)]) points.push_back(NodeCentre(c));
  QRectF family = Around(points);
  family.adjust(-kNodeWidth, -kNodeHeight * 2, kNodeWidth, kNodeHeight * 2);
  const double fit = std::min(width() / family.width(), height() / family.height());
  fitted_ = false;
  scale_ = std::clamp(fit, 0.45, 1.2);
  // When the floor of 0.45 is too large for the whole family, the record itself is centred. A
  // family 2000 wide in an 800 pixel view has fit 0.4, so this happens; with fit 3 the scale is
  // 1.2 and the family is centred.
  offset_ = QPointF(width() / 2.0, height() / 2.0) - (fit >= scale_ ? family.center() : NodeCentre(record)) * scale_;
  Select(record);
}

// Paints the part of the scene inside view, given in scene units, with a painter already scaled by
// the caller. Edges go first, then boxes, then age captions, so that each covers what lies
// beneath.
void PedigreeDiagramView::Draw(QPainter& painter, const QRectF& view) const {
  if (!layout_) return;
  const DiagramLayout& d = *layout_;
  const auto& rows = table_->rows;
  // The limit is a scale of 4/9, about 0.44, so the smallest scale ShowRecord uses, 0.45, still
  // shows names.
  const bool text = painter.worldTransform().m11() * 9 >= 4;  // readable at this zoom
  std::vector<int32_t> visible;
  std::vector<std::pair<QRectF, QString>> labels;
  for (size_t r = 0; r < d.ranks.size(); ++r) {
    const double top = kTop + static_cast<double>(r) * kRank;
    if (top > view.bottom() || top + kNodeHeight < view.top()) continue;
    const auto& rank = d.ranks[r];
    // x is a node's left edge, so the search starts one slot early to catch a node that begins
    // left of the view and reaches into it.
    const double lo = (view.left() - kLeft) / kSlot - 1, hi = (view.right() - kLeft) / kSlot;
    auto at = [&d](int32_t i) { return d.x[static_cast<size_t>(i)]; };
    auto first = std::lower_bound(rank.begin(), rank.end(), lo, [&at](int32_t i, double v) { return at(i) < v; });
    for (auto it = first; it != rank.end() && at(*it) <= hi; ++it) visible.push_back(*it);
  }
  // The ages of the ranks just above them at the left edge of the view.
  for (size_t r = 0; r < d.ranks.size() && text; ++r) {
    const double top = kTop + static_cast<double>(r) * kRank;
    if (top > view.bottom() || top + kNodeHeight < view.top()) continue;
    const QRectF label(std::max(0.0, view.left()) + 2, top - 15, 64, 13);
    labels.push_back({label, QString::fromStdString(RankAgeCaption(*table_, d, r))});
  }
  // Edges into the visible individuals and out of them, by kind.
  QVector<QLineF> dam, sire, other, strong;
  auto edge = [&](int32_t parent, int32_t child, int slot) {
    if (!d.placed[static_cast<size_t>(parent)] || !d.placed[static_cast<size_t>(child)]) return;
    const QLineF line(NodeCentre(parent) + QPointF(0, kNodeHeight / 2),
                      NodeCentre(child) - QPointF(0, kNodeHeight / 2));
    // The selection's lines win over the colours by parent slot, and without sexes the slot has no
    // meaning, so those lines are grey.
    if (selected_ && (parent == selected_ || child == selected_)) strong << line;
    else if (!table_->bySex) other << line;
    else (slot == 1 ? dam : sire) << line;
  };
  // An edge between two visible individuals is drawn once, as the child's.
  std::vector<uint8_t> shown(rows.size(), 0);
  for (const int32_t i : visible) shown[static_cast<size_t>(i)] = 1;
  for (const int32_t i : visible) {
    const ParentPair& p = rows[static_cast<size_t>(i)].assigned;
    if (p.parent1 > 0) edge(p.parent1, i, 1);
    if (p.parent2 > 0) edge(p.parent2, i, 2);
    for (const int32_t c : d.offspring[static_cast<size_t>(i)]) {
      if (shown[static_cast<size_t>(c)]) continue;
      const ParentPair& q = rows[static_cast<size_t>(c)].assigned;
      // The child's own row tells which slot this parent fills, and so the colour of the line.
      edge(i, c, q.parent1 == i ? 1 : 2);
    }
  }
  painter.setPen(QPen(kOther, 1));
  painter.drawLines(other);
  painter.setPen(QPen(kDam, 1));
  painter.drawLines(dam);
  painter.setPen(QPen(kSire, 1));
  painter.drawLines(sire);
  painter.setPen(QPen(Qt::black, 2.5));
  painter.drawLines(strong);
  // Nodes, the selection's parents and offspring filled.
  const ParentPair sel = selected_ ? rows[static_cast<size_t>(selected_)].assigned : ParentPair{};
  const std::vector<int32_t>* kids = selected_ ? &d.offspring[static_cast<size_t>(selected_)] : nullptr;
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  for (const int32_t i : visible) {
    const QPointF c = NodeCentre(i);
    const QRectF box(c.x() - kNodeWidth / 2, c.y() - kNodeHeight / 2, kNodeWidth, kNodeHeight);
    // Later tests override earlier ones: the selection's own colour first, then parent, then
    // offspring, and the own-ancestor tint only when none of them applies.
    QColor fill = rows[static_cast<size_t>(i)].ownAncestor ? QColor(255, 220, 150) : QColor(245, 245, 245);
    if (i == selected_) fill = kSelected;
    else if (selected_ && (i == sel.parent1 || i == sel.parent2)) fill = kParent;
    else if (kids && std::find(kids->begin(), kids->end(), i) != kids->end()) fill = kChild;
    painter.setPen(QPen(Qt::black, 0.8));
    painter.setBrush(fill);
    painter.drawRect(box);
    if (text)
      painter.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                       painter.fontMetrics().elidedText(QString::fromStdString(table_->names[static_cast<size_t>(i)]),
                                                        Qt::ElideRight, static_cast<int>(kNodeWidth - 4)));
  }
  for (const auto& [rect, caption] : labels) {
    painter.fillRect(rect, QColor(255, 255, 255, 220));
    painter.setPen(Qt::darkGray);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, caption);
  }
}

void PedigreeDiagramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, scale_ > 0.3);
  // Translate before scale, so that offset_ counts in pixels; the other order would multiply it by
  // the scale.
  painter.translate(offset_);
  painter.scale(scale_, scale_);
  const QRectF view = QRectF(-offset_ / scale_, QSizeF(width(), height()) / scale_);
  Draw(painter, view);
}

// A diagram loaded while its page was hidden was fitted to a size it does not
// have; until the user zooms or pans it follows the view's size.
void PedigreeDiagramView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (fitted_) FitAll();
}

void PedigreeDiagramView::wheelEvent(QWheelEvent* event) {
  const QPointF at = event->position();
  const QPointF scene = (at - offset_) / scale_;
  fitted_ = false;
  // An angle delta of 120 gives 1.0015^120, about 1.2. Equal turns up and down cancel unless a
  // limit was met, and the scene point under the cursor stays where it is.
  scale_ = std::clamp(scale_ * std::pow(1.0015, event->angleDelta().y()), 0.002, 8.0);
  offset_ = at - scene * scale_;
  update();
  event->accept();
}

// Starts a gesture that is a click until the mouse has moved far enough; the move and release
// handlers depend on these three fields.
void PedigreeDiagramView::mousePressEvent(QMouseEvent* event) {
  pressAt_ = event->position();
  pressOffset_ = offset_;
  dragged_ = false;
}

void PedigreeDiagramView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Measured from the press rather than the last event, so the drawing stays under the cursor
  // without adding up rounding.
  const QPointF delta = event->position() - pressAt_;
  // A movement of (2, 1) sums to 3 and still counts as a click; (3, 1) reaches 4 and starts the
  // pan.
  if (!dragged_ && delta.manhattanLength() < 4) return;
  dragged_ = true;
  fitted_ = false;
  offset_ = pressOffset_ + delta;
  update();
}

void PedigreeDiagramView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragged_) return;
  const int record = RecordAt(event->position());
  // A click on empty space gives 0, which clears the selection; the call after it then returns at
  // once.
  Select(record);
  BringParentsIntoView(record);
}

void PedigreeDiagramView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int record = RecordAt(event->position());
  // Only asks for the focus, since the number of generations is held by the form's spin box.
  if (record > 0) emit focusRequested(record);
}

bool PedigreeDiagramView::ExportPng(const QString& path, int maxSide) const {
  const QSizeF s = SceneSize();
  if (s.isEmpty()) return false;
  // Shrinks but never enlarges: a scene of 10000 by 4000 with maxSide 5000 gives factor 0.5 and an
  // image of 5000 by 2000.
  const double f = std::min(1.0, maxSide / std::max(s.width(), s.height()));
  QImage image(QSize(static_cast<int>(std::ceil(s.width() * f)), static_cast<int>(std::ceil(s.height() * f))),
               QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(f, f);
  Draw(painter, QRectF(QPointF(0, 0), s));
  // The painter must let go of the image before it is saved.
  painter.end();
  return image.save(path, "PNG");
}

bool PedigreeDiagramView::ExportSvg(const QString& path) const {
  const QSizeF s = SceneSize();
  if (s.isEmpty()) return false;
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(s.toSize());
  svg.setViewBox(QRectF(QPointF(0, 0), s));
  svg.setTitle("Pedigree");
  QPainter painter;
  // Fails when the generator cannot open its file for writing.
  if (!painter.begin(&svg)) return false;
  // Drawn unscaled over the whole scene, so names and age captions are included whatever the zoom
  // on the screen.
  Draw(painter, QRectF(QPointF(0, 0), s));
  return painter.end();
}

}  // namespace tav

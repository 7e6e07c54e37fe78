// Pieces of a self-contained HTML report: escaped text, tables and plots as
// inline SVG (no script, no external file).
#include <algorithm>
#include <cmath>

#include "results/results.h"

namespace tav {

namespace {

// Pixels. The plot area left inside the margins is 480 by 185, from x 60 to 540 and from y 30 to
// 215.
constexpr double kWidth = 560, kHeight = 260, kLeft = 60, kRight = 20, kTop = 30, kBottom = 45;

std::string Num(double v) { return FloatToStr(std::round(v * 10) / 10); }

// Opens the svg element and leaves it open, so the caller must append its own shapes and then the
// closing tag. The y limits are labelled here, to three decimals; the x limits are left to the
// caller, since a bar chart has none.
std::string Axis(const std::string& title, const std::string& xLabel, const std::string& yLabel, double yMin,
                 double yMax) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
                    "\" role=\"img\"><title>" + HtmlEscape(title) + "</title>";
  out += "<text x=\"" + Num(kWidth / 2) + "\" y=\"18\" text-anchor=\"middle\" font-size=\"13\">" + HtmlEscape(title) +
         "</text>";
  // SVG counts y downwards, so y0 = 215 is the foot of the plot and kTop its upper end.
  const double x0 = kLeft, y0 = kHeight - kBottom, x1 = kWidth - kRight;
  out += "<line x1=\"" + Num(x0) + "\" y1=\"" + Num(y0) + "\" x2=\"" + Num(x1) + "\" y2=\"" + Num(y0) +
         "\" stroke=\"black\"/><line x1=\"" + Num(x0) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(x0) + "\" y2=\"" +
         Num(y0) + "\" stroke=\"black\"/>";
  out += "<text x=\"" + Num((x0 + x1) / 2) + "\" y=\"" + Num(kHeight - 8) +
         "\" text-anchor=\"middle\" font-size=\"11\">" + HtmlEscape(xLabel) + "</text>";
  // Turned about its own anchor point, so the label stays beside the axis and reads from bottom to
  // top.
  out += "<text x=\"14\" y=\"" + Num((kTop + y0) / 2) + "\" transform=\"rotate(-90 14 " + Num((kTop + y0) / 2) +
         ")\" text-anchor=\"middle\" font-size=\"11\">" + HtmlEscape(yLabel) + "</text>";
  out += "<text x=\"" + Num(x0 - 4) + "\" y=\"" + Num(kTop + 4) + "\" text-anchor=\"end\" font-size=\"10\">" +
         FloatToStr(std::round(yMax * 1000) / 1000) + "</text><text x=\"" + Num(x0 - 4) + "\" y=\"" + Num(y0) +
         "\" text-anchor=\"end\" font-size=\"10\">" + FloatToStr(std::round(yMin * 1000) / 1000) + "</text>";
  return out;
}

}  // namespace

// Works in one pass, so the ampersand of an inserted entity is not escaped again. Text that was
// escaped before would be: "&lt;" becomes "&amp;lt;". Hence pass plain text, once. A single quote
// is left as it is, so the result belongs in element text or double-quoted attributes. Bytes of
// UTF-8 characters pass through unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Headers and cells are plain text: markup in them is shown, not interpreted. Rows are written at
// their own length, without padding to the header.
std::string HtmlTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::string out = "<table><thead><tr>";
  for (const std::string& h : header) out += "<th>" + HtmlEscape(h) + "</th>";
  out += "</tr></thead><tbody>";
  for (const auto& row : rows) {
    out += "<tr>";
    for (const std::string& cell : row) out += "<td>" + HtmlEscape(cell) + "</td>";
    out += "</tr>";
  }
  return out + "</tbody></table>";
}

std::string SvgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<double>& values, const std::string& xLabel, const std::string& yLabel) {
  // The axis starts at 0. With no values, or none above 0, the top becomes 1, so that the heights
  // are not divided by 0.
  double yMax = 0;
  for (const double v : values) yMax = std::max(yMax, v);
  if (yMax <= 0) yMax = 1;
  std::string out = Axis(title, xLabel, yLabel, 0, yMax);
  const double plotWidth = kWidth - kLeft - kRight, plotHeight = kHeight - kTop - kBottom;
  // Four values give slots of 120 pixels, each with a bar of 96 and a gap of 12 on either side.
  const double slot = values.empty() ? plotWidth : plotWidth / static_cast<double>(values.size());
  // With more than 30 bars the slots are under 16 pixels wide and the labels below are dropped;
  // each bar still has its label and value in its title element.
  const bool labelEach = values.size() <= 30;
  for (size_t k = 0; k < values.size(); ++k) {
    // For example, a value of 3 under a yMax of 4 is 138.75 high and starts at y 76.25.
    const double h = plotHeight * values[k] / yMax;
    const double x = kLeft + slot * static_cast<double>(k);
    out += "<rect x=\"" + Num(x + slot * 0.1) + "\" y=\"" + Num(kHeight - kBottom - h) + "\" width=\"" +
           Num(slot * 0.8) + "\" height=\"" + Num(h) + "\" fill=\"steelblue\"><title>" +
           HtmlEscape(k < labels.size() ? labels[k] : "") + ": " + FloatToStr(values[k]) + "</title></rect>";
    if (labelEach && k < labels.size())
      out += "<text x=\"" + Num(x + slot / 2) + "\" y=\"" + Num(kHeight - kBottom + 12) +
             "\" text-anchor=\"middle\" font-size=\"9\">" + HtmlEscape(labels[k]) + "</text>";
  }
  return out + "</svg>";
}

std::string SvgLinePlot(const std::string& title, const RealArray& x, const RealArray& y, const std::string& xLabel,
                        const std::string& yLabel, bool diagonal) {
  double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
  const size_t n = std::min(x.size(), y.size());
  // A point with a NaN or infinite coordinate is left out of the limits, the line and the circles.
  // The line then joins its neighbours straight across the gap.
  const auto finite = [&](size_t k) { return std::isfinite(x[k]) && std::isfinite(y[k]); };
  for (size_t k = 0; k < n; ++k) {
    if (!finite(k)) continue;
    xMin = std::min(xMin, x[k]), xMax = std::max(xMax, x[k]);
    yMin = std::min(yMin, y[k]), yMax = std::max(yMax, y[k]);
  }
  // With the diagonal both axes run from 0 to 1 whatever the data, so the dashed line goes from
  // corner to corner.
  if (diagonal) xMin = yMin = 0, xMax = yMax = 1;
  if (xMin > xMax) xMin = yMin = 0, xMax = yMax = 1;  // no finite point
  // A single point or a constant series has no span. Widening it by 1 keeps px and py from
  // dividing by 0: a constant y of 5 gets an axis from 5 to 6 and lies on its foot.
  if (xMax <= xMin) xMax = xMin + 1;
  if (yMax <= yMin) yMax = yMin + 1;
  std::string out = Axis(title, xLabel, yLabel, yMin, yMax);
  const double plotWidth = kWidth - kLeft - kRight, plotHeight = kHeight - kTop - kBottom;
  auto px = [&](double v) { return kLeft + plotWidth * (v - xMin) / (xMax - xMin); };
  auto py = [&](double v) { return kHeight - kBottom - plotHeight * (v - yMin) / (yMax - yMin); };
  if (diagonal)
    out += "<line x1=\"" + Num(px(0)) + "\" y1=\"" + Num(py(0)) + "\" x2=\"" + Num(px(1)) + "\" y2=\"" + Num(py(1)) +
           "\" stroke=\"grey\" stroke-dasharray=\"4 3\"/>";
  // At most about 2,000 points: a long trace is thinned evenly.
  const size_t step = std::max<size_t>(1, n / 2000);
  // For example, 10,000 points are taken in steps of 5. The limits above come from the whole
  // series, so an extreme on the axis may belong to a point that is not drawn.
  std::string points;
  for (size_t k = 0; k < n; k += step)
    if (finite(k)) points += Num(px(x[k])) + "," + Num(py(y[k])) + " ";
  out += "<polyline fill=\"none\" stroke=\"darkred\" stroke-width=\"1.2\" points=\"" + points + "\"/>";
  // A short series shows its points too (a single one draws no line).
  if (n <= kMarkedPoints)
    for (size_t k = 0; k < n; ++k)
      if (finite(k))
        out += "<circle cx=\"" + Num(px(x[k])) + "\" cy=\"" + Num(py(y[k])) + "\" r=\"3\" fill=\"darkred\"/>";
  out += "<text x=\"" + Num(kLeft) + "\" y=\"" + Num(kHeight - kBottom + 12) + "\" font-size=\"10\">" +
         FloatToStr(std::round(xMin * 1000) / 1000) + "</text><text x=\"" + Num(kWidth - kRight) + "\" y=\"" +
         Num(kHeight - kBottom + 12) + "\" text-anchor=\"end\" font-size=\"10\">" +
         FloatToStr(std::round(xMax * 1000) / 1000) + "</text>";
  return out + "</svg>";
}

// Loci count from 1. The first `limit` are reported in any case, later ones only if flagged: 10
// loci, a limit of 3 and a flag on 7 give 1, 2, 3, 7. A locus beyond the end of standOut counts as
// not flagged.
std::vector<int> ReportedLoci(int loci, const BooleanArray& standOut, int limit) {
  std::vector<int> out;
  for (int l = 1; l <= loci; ++l)
    if (l <= limit || (static_cast<size_t>(l) < standOut.size() && standOut[static_cast<size_t>(l)])) out.push_back(l);
  return out;
}

// Element 0 of values is not a locus. If there are no more loci than the limit, all are returned,
// whatever their values.
std::vector<int> LociOfMost(const IntegerArray& values, int limit) {
  std::vector<int> out;
  for (int l = 1; l < static_cast<int>(values.size()); ++l) out.push_back(l);
  if (static_cast<int>(out.size()) <= limit) return out;
  // The stable sort gives ties to the lower locus: values 5, 9, 5, 7 with a limit of 3 keep loci
  // 2, 4 and 1, returned as 1, 2, 4.
  std::stable_sort(out.begin(), out.end(), [&values](int a, int b) { return values[a] > values[b]; });
  out.resize(static_cast<size_t>(std::max(0, limit)));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tav

/*
 * Turns grades and levels into lamp states and computes, in pixels, where lamp ellipses, the V/P/O
 * indicator columns, the double lamp and the foundation graph go, without painting anything.
 * FundGraphDrawing uses TFundGraphGeometry to map point indices and scaled values to pixels. It
 * returns the graph as an ordered list of TDrawOp records, whose markers MarkerLines expands into
 * lines. FundLampPlaces uses the same geometry to put one double lamp under each foundation point.
 * ScaleFundSeries prepares the series the graph expects, with the bad line then at 1 / Scale of
 * the height.
 */
#include "diagnosis/lamp_layout.h"

#include <algorithm>

#include "plantdb/norm_grade.h"
#include "platform/number_format.h"

namespace tarnel {

namespace {
// The acceptable band, up to the norm.
constexpr Extended kAcceptableBand = 1 - kAcceptableShare;
}  // namespace

// Every grade other than good and acceptable, whether bad or unknown, lights the top lamp; psNull
// never comes from here.
TPointState GradeState(std::uint8_t grade) {
  switch (grade) {
    case ngGood:
      return psGud;
    case ngAcceptable:
      return psNorm;
    default:
      return psBad;
  }
}

TPointState LevelState(Extended level, Extended norm) { return GradeState(NormGrade(RoundToReal48(level / norm))); }

// Inner bevels take 3 pixels on each side, and an outer bevel alone takes 2. The height splits
// into whole thirds. Example: height 82 with inner bevels leaves h 76 and third 25, giving tops 3,
// 28 and 53 with the last bottom at 78, so one row of h stays unused.
std::array<TRect, 3> LampEllipses(int width, int height, TLampBevels bevels) {
  int inset = 0, w = width, h = height;
  if (bevels == TLampBevels::Inner) {
    inset = 3, w = width - 6, h = height - 6;
  } else if (bevels == TLampBevels::OuterOnly) {
    inset = 2, w = width - 4, h = height - 4;
  }
  const int third = h / 3;
  std::array<TRect, 3> out;
  for (int i = 0; i < 3; ++i)
    out[static_cast<std::size_t>(i)] = {inset, inset + third * i, inset + w, inset + third * i + third};
  return out;
}

TVPOLayout VPOLayout(int width, int height, const std::array<int, 3>& label_widths) {
  // Three equal columns with 3-pixel gaps, starting at x = 3. Example width 100: t is 30, lamps
  // span 3-33, 36-66 and 69-99, separators fall at 34 and 67 inside the gaps, and a label 10 wide
  // starts at 13, 46 or 79.
  const int t = (width - 10) / 3;
  TVPOLayout l;
  int lamp_left = 3;
  for (std::size_t i = 0; i < 3; ++i) {
    l.LabelLeft[i] = (t - label_widths[i]) / 2 + 3 + static_cast<int>(i) * (t + 3);
    l.Lamps[i] = {lamp_left, 21, lamp_left + t, height - 2};
    lamp_left += t + 3;
  }
  l.SeparatorX = {t + 4, 2 * t + 7};
  l.SeparatorBottom = height - 4;
  return l;
}

TPFLayout PFPointLayout(int width, int height) {
  // Each half takes two fifths of the height less 6, and the lower half starts three fifths down.
  // Example 22 by 82: w is 16 and h is 30, giving an upper half of 3-33 and a lower half of 48-78.
  const int w = width - 6, h = (height - 6) * 2 / 5;
  const int lower_top = (3 * height - 18) / 5 + 3;
  return {{3, 3, 3 + w, 3 + h}, {3, lower_top, 3 + w, lower_top + h}};
}

std::vector<TDrawOp> MarkerLines(const TDrawOp& m) {
  const int x = m.X1, y = m.Y1;
  auto line = [&](int x1, int y1, int x2, int y2) { return TDrawOp{TDrawOp::Line, x1, y1, x2, y2, m.Color, {}}; };
  // The cross's diagonals run from 3 pixels before the centre to 4 pixels past it; the square is a
  // 7-by-7 outline at ±3. Any other kind gives no lines.
  if (m.Kind == TDrawOp::Cross) return {line(x - 3, y - 3, x + 4, y + 4), line(x - 3, y + 3, x + 4, y - 4)};
  if (m.Kind == TDrawOp::Square)
    return {line(x - 3, y - 3, x - 3, y + 3), line(x - 3, y + 3, x + 3, y + 3), line(x + 3, y + 3, x + 3, y - 3),
            line(x + 3, y - 3, x - 3, y - 3)};
  return {};
}

// --- the foundation graph --------------------------------------------------------------

TFundGraphGeometry::TFundGraphGeometry(const TFundGraphData& d)
    : PlotWidth(d.Width),
      PlotHeight(d.Height - 148),
      W(PlotWidth - d.Width / 6),
      H(PlotHeight - 90),
      N(static_cast<int>(d.Razv.size())) {
  // Step is the free width per point less the 20 pixels that X adds per index; with no points it
  // stays 0. Example: width 600 with 6 points gives (600 - 150 - 8) / 6 - 20 ≈ 53.67.
  if (N > 0) Step = static_cast<Extended>(d.Width - d.Width / 4 - 8) / N - 20;
}

// Value 0 lies on the x axis at Y0 + H and value 1 at Y0, so scaled values up to 1 stay inside the
// plot.
int TFundGraphGeometry::Y(Extended v) const { return Y0 + H - DelphiRound32(v * H); }

// Example with Step 53.67: point 0 lies at round(26.83) + 10 = 37.
int TFundGraphGeometry::X(int m) const { return DelphiRound32(Step * (m + 0.5L)) + 20 * m + 10; }

TRect TFundGraphGeometry::LampAt(int pos, const TFundGraphData& d) const {
  // For pos = m + 1 the left edge works out to X(m) - 9 plus the control's Left. The top is
  // PlotHeight + 8, and the bottom ends at d.Height - 40.
  const int left = DelphiRound32(Step * (pos - 0.5L)) + d.Left + 5 + 20 * pos - 24;
  const int top = PlotHeight + 8;
  return {left, top, left + kPFPointWidth, top + d.Height - (PlotHeight + 8) - 40};
}

std::vector<TDrawOp> FundGraphDrawing(const TFundGraphData& d, const TTextMetrics& m) {
  const TFundGraphGeometry g(d);
  const int X0 = g.X0, Y0 = g.Y0, W = g.W, H = g.H;
  const int th = m.Height;
  std::vector<TDrawOp> ops;
  auto line = [&](int x1, int y1, int x2, int y2, TColor c = kBlack) {
    ops.push_back({TDrawOp::Line, x1, y1, x2, y2, c, {}});
  };
  auto text = [&](int x, int y, const std::string& t) { ops.push_back({TDrawOp::Label, x, y, 0, 0, kBlack, t}); };
  auto marker = [&](TDrawOp::TKind k, int x, int y, TColor c) { ops.push_back({k, x, y, 0, 0, c, {}}); };
  auto round = [](Extended v) { return DelphiRound32(v); };
  const auto& tx = d.Texts;

  text(5, 5, d.Caption);

  // Legend.
  const int ly = th + 5 + th / 2;
  line(X0 + 20, ly, X0 + 40, ly, kMaroon);
  marker(TDrawOp::Cross, X0 + 30, ly, kMaroon);
  text(X0 + 50, th + 5, tx[0]);
  const int w = m.Width(tx[0]);
  line(X0 + w + 70, ly, X0 + w + 90, ly, kNavy);
  marker(TDrawOp::Square, X0 + w + 80, ly, kNavy);
  text(X0 + w + 100, th + 5, tx[1]);

  // Axes with their arrow heads.
  line(X0, Y0 - 30, X0, Y0 + H);
  line(X0, Y0 - 30, X0 - 3, Y0 - 22);
  line(X0, Y0 - 30, X0 + 3, Y0 - 22);
  line(X0, Y0 + H, X0 + W + 5, Y0 + H);
  line(X0 + W + 5, Y0 + H, X0 + W - 3, Y0 + H - 3);
  line(X0 + W + 5, Y0 + H, X0 + W - 3, Y0 + H + 3);

  const int xl = X0 + W + 5;
  if (g.N > 0) {
    for (int i = 0; i < g.N; ++i) {
      const int x = g.X(i);
      line(x, Y0 + H - 2, x, Y0 + H + 2);
      const std::string number = std::to_string(i + 1);
      text(x - m.Width(number) / 2, Y0 + H + 2, number);
    }
    // The series need both series non-empty and a nonzero Scale. The bad line sits at 1 / Scale of
    // the height and the acceptable line at kAcceptableShare / Scale, with the band labels placed
    // between and above them.
    if (!d.Series1.empty() && !d.Series2.empty() && d.Scale != 0) {
      const Extended s = d.Scale;
      line(X0, Y0 + H - round(H / s), X0 + W, Y0 + H - round(H / s), d.BadColor);
      line(X0, Y0 + H - round(H * kAcceptableShare / s), X0 + W, Y0 + H - round(H * kAcceptableShare / s), d.NormColor);
      text(xl, Y0 + H - round((H * kAcceptableShare / s + th) / 2), tx[2]);
      text(xl, Y0 + H - round(H * kAcceptableShare / s + (H * kAcceptableBand / s + th) / 2), tx[3]);
      text(xl, Y0 + H - round(H / s + th), tx[4]);
      // Only the points the series hold: the code string may be longer.
      const int n1 = std::min(g.N, static_cast<int>(d.Series1.size()));
      for (int i = 0; i < n1; ++i) {
        const int x = g.X(i), y = g.Y(d.Series1[static_cast<std::size_t>(i)]);
        if (i > 0) line(g.X(i - 1), g.Y(d.Series1[static_cast<std::size_t>(i - 1)]), x, y, kMaroon);
        marker(TDrawOp::Cross, x, y, kMaroon);
      }
      const int n2 = std::min(g.N, static_cast<int>(d.Series2.size()));
      bool first = true;
      int px = 0, py = 0;
      for (int i = 0; i < n2; ++i) {
        // Series2 is drawn only at foundation points; its line joins consecutive foundation points
        // and skips the others.
        if (d.Razv[static_cast<std::size_t>(i)] != '1') continue;
        const int x = g.X(i), y = g.Y(d.Series2[static_cast<std::size_t>(i)]);
        if (!first) line(px, py, x, y, kNavy);
        marker(TDrawOp::Square, x, y, kNavy);
        px = x, py = y, first = false;
      }
    }
  } else {
    // Without points, the norm lines stand as for scale 1: the bad line at Y0, and the acceptable
    // line kAcceptableBand of the height below it.
    line(X0, Y0, X0 + W, Y0, d.BadColor);
    line(X0, Y0 + round(H * kAcceptableBand), X0 + W, Y0 + round(H * kAcceptableBand), d.NormColor);
    text(xl, Y0 + H - round((th + H * kAcceptableShare) / 2), tx[2]);
    text(xl, Y0 + H - round((th + H * kAcceptableBand) / 2 + H * kAcceptableShare), tx[3]);
    text(xl, Y0 - th, tx[4]);
  }

  // Labels of the two lamp rows.
  const int xr = d.Width - d.Width / 4;
  // This is the lamps' top less the control's Top. With Top 0, y2 lies three fifths down the lamp,
  // where PFPointLayout starts the lower half.
  const int y1 = g.PlotHeight - d.Top + 8;
  const int y2 = (d.Height - y1 - 40) * 3 / 5 + y1;
  text(xr, y1, tx[5]);
  text(xr, y2, tx[6]);
  text(xr, y2 + th, tx[7]);
  return ops;
}

std::vector<TRect> FundLampPlaces(const TFundGraphData& d, int lamps) {
  std::vector<TRect> out;
  if (lamps <= 0 || d.Razv.empty()) return out;
  const TFundGraphGeometry g(d);
  // Positions are 1-based (i + 1), as LampAt expects; the loop stops after the requested number of
  // lamps even when more "1"s follow.
  for (std::size_t i = 0; i < d.Razv.size() && static_cast<int>(out.size()) < lamps; ++i)
    if (d.Razv[i] == '1') out.push_back(g.LampAt(static_cast<int>(i) + 1, d));
  return out;
}

Extended ScaleFundSeries(std::vector<Extended>& s1, std::vector<Extended>& s2) {
  Extended scale = 0;
  // Only s2 entries within s1's length count toward the maximum, which starts at 0. Example: s1 =
  // 2, 4 and s2 = 1, 5 give scale 5, turning s1 into 0.4, 0.8 and s2 into 0.2, 1.
  for (std::size_t i = 0; i < s1.size(); ++i) {
    scale = std::max(scale, s1[i]);
    if (i < s2.size()) scale = std::max(scale, s2[i]);
  }
  if (scale <= 1) return 1;
  for (auto& v : s1) v = RoundToReal48(v / scale);
  for (auto& v : s2) v = RoundToReal48(v / scale);
  return scale;
}

}  // namespace tarnel

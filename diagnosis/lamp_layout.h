#pragma once
// Geometry of the state lamps and of the foundation graph, to the pixel, apart from
// the widgets that paint them. Rectangles are as the painting takes them: left and
// top inclusive, right and bottom exclusive.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

// The state a lamp shows: psBad lights the top ellipse, psNorm the middle one,
// psGud the bottom one, psNull none.
enum TPointState : std::uint8_t { psBad = 0, psNorm = 1, psGud = 2, psNull = 3 };

// The lamp of a grade of plantdb/norm_grade.h (1 good, 2 acceptable, 3 bad).
TPointState GradeState(std::uint8_t grade);
// A level against its norm: good below 0.625 of it, acceptable below the norm,
// bad from the norm on. The ratio is compared as a 48-bit real, as it is stored.
TPointState LevelState(Extended level, Extended norm);

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// Colours as 0xRRGGBB.
using TColor = std::uint32_t;
constexpr TColor kLampBad = 0xFF0000;
constexpr TColor kLampNorm = 0xFFFF00;
constexpr TColor kLampGud = 0x008000;
constexpr TColor kBlack = 0x000000;
constexpr TColor kMaroon = 0x800000;
constexpr TColor kNavy = 0x000080;

// --- one lamp column ----------------------------------------------------------------

enum class TLampBevels : std::uint8_t { Inner, OuterOnly, None };
// The three ellipses, top to bottom, of a lamp of the size.
std::array<TRect, 3> LampEllipses(int width, int height, TLampBevels bevels);

// --- the V/P/O indicator -------------------------------------------------------------

struct TVPOLayout {
  std::array<int, 3> LabelLeft{};
  int LabelTop = 4;
  std::array<TRect, 3> Lamps{};     // V, P, O
  std::array<int, 2> SeparatorX{};  // black lines between the columns
  int SeparatorTop = 4, SeparatorBottom = 0;
};
TVPOLayout VPOLayout(int width, int height, const std::array<int, 3>& label_widths);

// --- the double lamp of the foundation graph ------------------------------------------

struct TPFLayout {
  TRect Upper, Lower;
};
TPFLayout PFPointLayout(int width, int height);
constexpr int kPFPointWidth = 22;
constexpr int kPFPointHeight = 82;

// --- the foundation graph --------------------------------------------------------------

// One thing to draw: a line, a text (Label) with its top-left corner, or a marker centred at
// (X1, Y1).
struct TDrawOp {
  enum TKind : std::uint8_t { Line, Label, Cross, Square } Kind = Line;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  TColor Color = kBlack;
  std::string Text;  // Windows code page
  bool operator==(const TDrawOp&) const = default;
};
// The lines of a marker.
std::vector<TDrawOp> MarkerLines(const TDrawOp& marker);

// What the graph draws from.
struct TFundGraphData {
  int Width = 0, Height = 0;  // of the control
  int Top = 0, Left = 0;      // of the control in its parent
  std::string Caption;
  std::string Razv;                        // the type's per-point code string; "1" marks a foundation point
  std::vector<Extended> Series1, Series2;  // scaled
  Extended Scale = 1;
  TColor BadColor = kLampBad, NormColor = kLampNorm;
  // Texts 24/3 .. 24/10.
  std::array<std::string, 8> Texts;
};

struct TTextMetrics {
  std::function<int(const std::string&)> Width;
  int Height = 0;
};

struct TFundGraphGeometry {
  int PlotWidth = 0, PlotHeight = 0;  // client width, client height less 148
  int X0 = 5, Y0 = 65, W = 0, H = 0;
  int N = 0;          // measuring points: the length of the code string
  Extended Step = 0;  // between the point positions

  explicit TFundGraphGeometry(const TFundGraphData& d);
  // The y of a (scaled) value.
  int Y(Extended v) const;
  // The x of point index m (0-based).
  int X(int m) const;
  // The rectangle of lamp j (0-based) standing on the point at 1-based position pos.
  TRect LampAt(int pos, const TFundGraphData& d) const;
};

// Everything the graph draws, in order (without the bevel and the text line at the
// bottom). Series entries are read only where they exist, also when the code string
// is longer.
std::vector<TDrawOp> FundGraphDrawing(const TFundGraphData& d, const TTextMetrics& m);
// The places of the lamps, one per lamp, on the "1"s of the code string in order;
// lamps beyond the last "1" get none.
std::vector<TRect> FundLampPlaces(const TFundGraphData& d, int lamps);
// The series divided by their common maximum when it is above 1; the maximum (at
// least 1).
Extended ScaleFundSeries(std::vector<Extended>& s1, std::vector<Extended>& s2);

}  // namespace tarnel

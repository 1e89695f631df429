#pragma once
// How wide a text stands in the Word reports' body font, so that a list's columns can
// give a word the room it needs instead of letting the word processor break it inside
// its cell, and a header can tell the values that keep to one line.
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Points that a Windows-1251 text takes in Times New Roman of the size.
double TimesTextWidth(std::string_view cp1251, double size, bool bold = false);
// The widest word (a run without blanks or line ends) of the texts, in points.
double WidestWord(const std::vector<std::string>& texts, double size);
// The least width, in points, that holds every word of the texts on two lines at
// most, broken once between two letters: of each word the longer part at its best
// break (a word of one letter whole).
double WidestWordBrokenOnce(const std::vector<std::string>& texts, double size);

// A column of a Word list: its width as the report lays it out and the texts it holds
// in the body font, its heading among them. A column of names grows for its widest
// word; one that gives may give room to such a column down to LeastCm, never below
// its own widest word; one that keeps keeps its width.
enum class TColumnFit { Keeps, Grows, Gives };
struct TListColumn {
  double WidthCm;
  std::vector<std::string> Texts;  // Windows-1251
  TColumnFit Fit = TColumnFit::Keeps;
  double LeastCm = 0;
};
// The columns' widths in cm. Where every word of the growing columns fits between its
// cell margins (the column spacing, both together), the widths as they are. Otherwise
// a growing column whose widest word does not fit takes the room it lacks, first what the table leaves free
// of the text width, then from the columns that give. Where that is short, the
// columns that lack room first get what breaks their word only once (in proportion to
// what each lacks), then whole words, the nearest first, so that as many stand whole
// as the room takes and the rest break once, at the cell's end. The table never gets
// wider than it was or than the text width, whichever is wider.
std::vector<double> FitListColumns(const std::vector<TListColumn>& columns, double column_spacing_cm,
                                   double text_width_cm);

}  // namespace tarnel

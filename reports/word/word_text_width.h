#pragma once
// How wide a text stands in the Word reports' body font, so that a table can give a
// column the room its longest word needs instead of letting the word processor break
// the word inside its cell, and a header can tell the values that keep to one line.
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Points that a Windows-1251 text takes in Times New Roman of the size.
double TimesTextWidth(std::string_view cp1251, double size, bool bold = false);
// The widest word (a run without blanks or line ends) of the texts, in points.
double WidestWord(const std::vector<std::string>& texts, double size);

}  // namespace tarnel

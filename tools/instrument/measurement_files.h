#pragma once
// Measurement files the test instrument can hold as its objects, built from a few
// values; the tests build theirs from the same code.
#include <cstdint>
#include <utility>
#include <vector>

namespace tarnel::instrument {

// A file of device type 120 (kind 22): its number, its date and the values present,
// each as (index k = 3(p-1) + (d-1), value); absent values carry garbage.
std::vector<std::uint8_t> MerloSFileBytes(std::int32_t number, int year, int month, int day,
                                          const std::vector<std::pair<int, float>>& values);

}  // namespace tarnel::instrument

#pragma once
// The measurements of a route of 123-byte points, read after the route object into
// the same file. The program's engine and the link library both read routes so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace tarnel {

// Takes one block's payload; false when it could not be written.
using TPayloadSink = std::function<bool(const std::uint8_t* payload, std::size_t count)>;
// Reads the point measurement of the number words, every block's payload into the
// sink: the transfer's result.
using TMeasureRead = std::function<int(std::uint16_t number_low, std::uint16_t number_high, const TPayloadSink& sink)>;

// The route object is in `file`: checks its route header and points, reads the
// measurements the points name, each written at its data position over the
// padding of the transfer before it, checks that each brought the samples its head
// counts. The file is never cut: it grows only where a measurement runs past its
// end. 1, `bad_file` when the file holds fewer points than counted or cannot be
// written, -46, -47, -48, -69.
int ReadRouteMeasures(std::FILE* file, const TMeasureRead& read, int bad_file);

}  // namespace tarnel

#pragma once
// The buffer of the plain read, the floor under every read of a set of files: each
// file read to its end through one reused buffer of this size.
#include <cstddef>

namespace tarnel::bench {

inline constexpr std::size_t kPlainReadBuffer = std::size_t{1} << 20;

}  // namespace tarnel::bench

#pragma once
// Fixed-layout fields of the Turbo Pascal records in the data files: the counted
// string (ShortString[N]: a length byte, then N character bytes) and little-endian
// integers, all as byte arrays so that records are packed and alignment-free.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarnel {

// Delphi's ShortString limit: a counted string never holds more than 255 characters.
constexpr std::size_t kShortStringMax = 255;

// Cuts a text to what a ShortString holds.
inline std::string ShortStr(std::string s) {
  if (s.size() > kShortStringMax) s.resize(kShortStringMax);
  return s;
}

template <std::size_t N>
struct TCountedStr {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t len = 0;
  std::array<char, N> chars{};

  // The stored text; a length byte larger than the field reads as the whole field.
  std::string Get() const { return std::string(chars.data(), std::min<std::size_t>(len, N)); }
  // Stores at most N characters; the bytes after them keep their old contents.
  void Set(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    std::memcpy(chars.data(), s.data(), n);
    len = static_cast<std::uint8_t>(n);
  }
  // Stores the text cut or blank-padded to exactly N characters.
  void SetPadded(std::string_view s) {
    std::string t(s.substr(0, std::min(s.size(), N)));
    t.resize(N, ' ');
    Set(t);
  }
  static constexpr std::size_t Capacity() { return N; }
};

template <class T>
struct TLeInt {
  static_assert(std::is_integral_v<T>);
  std::array<std::uint8_t, sizeof(T)> b{};

  T Get() const {
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<std::make_unsigned_t<T>>((v << 8) | b[i]);
    return static_cast<T>(v);
  }
  void Set(T value) {
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      b[i] = static_cast<std::uint8_t>(v & 0xFF);
      v = static_cast<std::make_unsigned_t<T>>(v >> 8);
    }
  }
};

using TLeInt16 = TLeInt<std::int16_t>;
using TLeInt32 = TLeInt<std::int32_t>;

static_assert(sizeof(TCountedStr<3>) == 4 && alignof(TCountedStr<3>) == 1);
static_assert(sizeof(TLeInt32) == 4 && alignof(TLeInt32) == 1);

}  // namespace tarnel

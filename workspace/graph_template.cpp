/*
 * Reads and writes graph template bytes. ParseGraphTemplate picks the record size from the
 * signature, decodes each whole record, keeps those IsValidTemplateRecord accepts, and reports
 * skipped, refused or cut files. GraphTemplateBytes writes only the 8-byte form, so its output is
 * always read back with 8-byte records.
 */
#include "workspace/graph_template.h"

#include "diagnosis/param_codes.h"
#include "plantdb/lang_texts.h"

namespace tarnel {
namespace {

std::int32_t GetInt32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  // Little-endian: bytes 01 02 00 00 give 513. The caller must leave 4 bytes from at.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

void PutInt32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

TTemplateFailure UnreadableTemplate() { return {LangText(1, 27), 52}; }

}  // namespace

bool IsValidParamCode(std::int32_t c, int point_count) {
  // Bits 2 to 5 give the point or fixed parameter number, 0 to 15.
  const int n = (c >> 2) & 15;
  switch (c & kParamKindMask) {
    case kParamMain:
    case kParamSecond:
    case kParamThird:
      // These kinds also need one of the two low bits set.
      return n >= 1 && n <= point_count && (c & 3) != 0;
    case kParamBearingTemp:
      return n >= 1 && n <= point_count;
    case kParamFixed:
      return n >= 1 && n <= kFixedParams;
    case kParamTime:
      return true;
    default:
      return false;
  }
}

bool IsValidTemplateRecord(TGraphCodes r, bool agregat, int point_count) {
  if (!agregat) return false;
  // The pair 1 with 0 or 1 passes without the code checks.
  if (r.first == 1 && (r.second == 0 || r.second == 1)) return true;
  return IsValidParamCode(r.first, point_count) && IsValidParamCode(r.second, point_count);
}

TTemplateContents ParseGraphTemplate(std::string_view bytes, bool agregat, int point_count) {
  TTemplateContents t;
  if (bytes.size() < 2) {
    // Ends inside the signature.
    t.Failure = TTemplateFailure{LangText(1, 27), 0};
    t.Refused = true;
    return t;
  }
  const auto s0 = static_cast<unsigned char>(bytes[0]), s1 = static_cast<unsigned char>(bytes[1]);
  std::size_t record = 0;
  // FF FF is accepted only for a machine unit.
  if (s0 == 0xFF && agregat && s1 == 0xFF)
    record = 2;
  else if (s0 == 0xFF && ((agregat && s1 == 0xFA) || (!agregat && s1 == 0xFE)))
    record = 8;
  if (record == 0) {
    t.Failure = UnreadableTemplate();
    t.Refused = true;
    return t;
  }
  std::size_t at = 2;
  // Only whole records are read; bytes left over end the loop.
  for (; at + record <= bytes.size(); at += record) {
    TGraphCodes r;
    if (record == 2)
      r = {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1])};
    else
      r = {GetInt32(bytes, at), GetInt32(bytes, at + 4)};
    // An unfit record is dropped and only flagged; the records after it are still read.
    if (IsValidTemplateRecord(r, agregat, point_count))
      t.Graphs.push_back(r);
    else
      t.Skipped = true;
  }
  // A record cut short.
  if (at != bytes.size()) t.Failure = TTemplateFailure{LangText(1, 27), 0};
  return t;
}

std::string GraphTemplateBytes(bool agregat, const std::vector<TGraphCodes>& records) {
  std::string out;
  // The signature plus 8 bytes a record: 3 records make 26 bytes.
  out.reserve(2 + 8 * records.size());
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(agregat ? 0xFA : 0xFE));
  for (const TGraphCodes& r : records) {
    PutInt32(out, r.first);
    PutInt32(out, r.second);
  }
  return out;
}

}  // namespace tarnel

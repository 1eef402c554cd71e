// Two-line element text: a name line, line 1 and line 2, in fixed columns. Lines are
// read in pieces of at most 99 bytes, so a line of any length costs bounded memory;
// an over-long piece is dropped and the rest of its line counts as a line of its own.
#include "elements/tle_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/numbers.h"

namespace tarvex {
namespace {

// A column field: 0-based offset and width (the format counts columns from 1).
struct Field {
  std::size_t off;
  std::size_t len;
};

// Line 1
constexpr Field kL1EpochYear{18, 2};   // columns 19-20
constexpr Field kL1EpochDay{20, 12};   // columns 21-32
constexpr Field kL1Ndot{33, 10};       // columns 34-43
constexpr Field kL1Nddot{44, 8};       // columns 45-52, assumed-decimal form
constexpr Field kL1Bstar{53, 8};       // columns 54-61, assumed-decimal form
constexpr Field kL1EphemType{62, 1};   // column 63
// Line 2
constexpr Field kL2Incl{8, 8};         // columns 9-16
constexpr Field kL2Raan{17, 8};        // columns 18-25
constexpr Field kL2Ecc{26, 7};         // columns 27-33, digits after an implied "0."
constexpr Field kL2Argp{34, 8};        // columns 35-42
constexpr Field kL2MeanAnom{43, 8};    // columns 44-51
constexpr Field kL2MeanMotion{52, 11}; // columns 53-63
constexpr Field kL2RevNumber{63, 5};   // columns 64-68

// Assumed-decimal field layout: sign, five mantissa digits, exponent sign and digit.
constexpr std::size_t kAdMantissaFirst = 1;
constexpr std::size_t kAdMantissaEnd = 6;  // one past the last mantissa digit
constexpr std::size_t kAdExpSign = 6;
constexpr std::size_t kAdExpDigit = 7;

constexpr std::size_t kPieceMax = 99;  // bytes per read, line end included

std::string_view field(std::string_view line, Field f) {
  if (f.off >= line.size()) return {};
  return line.substr(f.off, f.len);
}

double decimal(std::string_view line, Field f) { return text_to_double(field(line, f)); }

// Reads up to kPieceMax bytes, ending after a line feed. False at the end of the file
// with nothing read.
bool read_piece(std::FILE* f, std::string& out) {
  out.clear();
  while (out.size() < kPieceMax) {
    const int c = std::getc(f);
    if (c == EOF) break;
    out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !out.empty();
}

// The next line; a piece that fills the whole buffer is passed over.
bool read_line(std::FILE* f, std::string& out) {
  while (read_piece(f, out))
    if (out.size() < kPieceMax) return true;
  return false;
}

std::string name_from_line(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  line = line.substr(0, line.find('('));
  const auto last = line.find_last_not_of(" \t\r\n");
  return std::string(last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1));
}

}  // namespace

double assumed_decimal(std::string_view f) {
  auto at = [f](std::size_t i) { return i < f.size() ? f[i] : ' '; };
  if (at(kAdMantissaFirst) == ' ') return 0;
  const long m = text_to_long(f.substr(0, std::min(f.size(), kAdMantissaEnd)));
  if (m == 0) return 0;
  double v = static_cast<double>(m) * 0.00001;
  const char e = at(kAdExpDigit);
  if (e == '0') return v;
  const int n = (e >= '0' && e <= '9') ? e - '0' : 0;
  const bool negative = at(kAdExpSign) == '-';
  for (int i = 0; i < n; ++i) v *= negative ? 0.1 : 10.0;
  return v;
}

KeplerSet decode_tle_lines(std::string_view l1, std::string_view l2) {
  KeplerSet k;
  long year = text_to_long(field(l1, kL1EpochYear));
  if (year >= 0 && year <= 69) year += 100;
  k.epoch_year = static_cast<std::int32_t>(year);
  k.epoch_day_read = decimal(l1, kL1EpochDay);
  k.epoch_day = static_cast<float>(k.epoch_day_read);
  k.ndot2 = static_cast<float>(decimal(l1, kL1Ndot));
  // Written like BSTAR (" 12345-6" is 1.2345e-7); read so, the value agrees with the
  // same set in OMM form.
  k.nddot6 = static_cast<float>(assumed_decimal(field(l1, kL1Nddot)));
  k.bstar = static_cast<float>(assumed_decimal(field(l1, kL1Bstar)));
  const std::string_view eph = field(l1, kL1EphemType);
  k.ephem_type = eph.empty() ? 0 : eph[0];

  k.incl_deg = static_cast<float>(decimal(l2, kL2Incl));
  k.raan_deg = static_cast<float>(decimal(l2, kL2Raan));
  k.ecc = static_cast<float>(text_to_double("0." + std::string(field(l2, kL2Ecc))));
  k.argp_deg = static_cast<float>(decimal(l2, kL2Argp));
  k.mean_anom_deg = static_cast<float>(decimal(l2, kL2MeanAnom));
  k.mean_motion_read = decimal(l2, kL2MeanMotion);
  k.mean_motion = static_cast<float>(k.mean_motion_read);
  k.rev_number = trunc_to_int32(decimal(l2, kL2RevNumber));
  k.valid = true;
  return k;
}

int read_tle_set(std::FILE* f, std::string& name_out, KeplerSet& set_out) {
  std::array<std::string, 3> buf;  // name line, line 1, line 2
  while (read_line(f, buf[2])) {
    if (!buf[1].empty() && buf[1][0] == '1' && buf[2][0] == '2') {
      name_out = name_from_line(buf[0]);
      set_out = decode_tle_lines(buf[1], buf[2]);
      return 1;
    }
    std::swap(buf[0], buf[1]);
    std::swap(buf[1], buf[2]);
  }
  return 0;
}

}  // namespace tarvex

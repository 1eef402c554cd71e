// Two-line element text: a name line, line 1 and line 2, in fixed columns. Lines are
// read whole up to a generous bound (the rest of a longer line is skipped, so a line of
// any length costs bounded memory) and lose their trailing blanks, so that padding after
// a set or a long name line never costs the set.
#include "elements/tle_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/capacity.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "platform/strformat.h"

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

// Characters of a line that are kept. Element lines have 69 and names a few dozen;
// anything beyond this is no part of a set.
constexpr std::size_t kLineKeep = 4096;
constexpr std::size_t kChecksumCol = 68;  // column 69: sum of the digits before, '-' as 1, mod 10

std::string_view field(std::string_view line, Field f) {
  if (f.off >= line.size()) return {};
  return line.substr(f.off, f.len);
}

double decimal(std::string_view line, Field f) { return text_to_double(field(line, f)); }

// The next line without its line end and trailing blanks, at most kLineKeep characters
// of it. False at the end of the file with nothing read.
bool read_line(std::FILE* f, std::string& out) {
  out.clear();
  int c = std::getc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(f))
    if (out.size() < kLineKeep) out.push_back(static_cast<char>(c));
  const auto last = out.find_last_not_of(" \t\r");
  out.resize(last == std::string::npos ? 0 : last + 1);
  return true;
}

std::string name_from_line(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  line = line.substr(0, line.find('('));
  auto trimmed = [](std::string_view s) {
    const auto last = s.find_last_not_of(" \t\r\n");
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
  };
  // A long name keeps its first characters, as many as a name holds; a control
  // character in it (which would split a log line or a preference line) is shown as
  // a substitute.
  const std::string name = clean_name(trimmed(line), kNameCap - 1);
  return std::string(trimmed(name));
}

// The checksum the digits of a line give; -1 when the line has no checksum column.
int computed_checksum(std::string_view line) {
  if (line.size() <= kChecksumCol) return -1;
  int sum = 0;
  for (std::size_t i = 0; i < kChecksumCol; ++i) {
    if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
    else if (line[i] == '-') sum += 1;
  }
  return sum % 10;
}

// A set whose checksum digit disagrees with its digits is still used (no field is
// verified), but a changed digit can move a satellite by degrees: the user hears of it.
void check_line(std::string_view line, int number, const std::string& name, UiSink& messages) {
  const int want = computed_checksum(line);
  if (want < 0) return;
  const char got = line[kChecksumCol];
  if (got < '0' || got > '9' || got - '0' == want) return;
  const std::string who = name.empty() ? "catalogue number " + std::string(field(line, {2, 5})) : name;
  messages.diag(strprintf("warning: element set %s: checksum of line %d is %c, its digits give %d; "
                          "the set is used as it stands\n",
                          who.c_str(), number, got, want));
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
  store_read(k.epoch_day, k.epoch_day_read, decimal(l1, kL1EpochDay));
  store_read(k.ndot2, k.ndot2_read, decimal(l1, kL1Ndot));
  // Written like BSTAR (" 12345-6" is 1.2345e-7); read so, the value agrees with the
  // same set in OMM form.
  store_read(k.nddot6, k.nddot6_read, assumed_decimal(field(l1, kL1Nddot)));
  store_read(k.bstar, k.bstar_read, assumed_decimal(field(l1, kL1Bstar)));
  const std::string_view eph = field(l1, kL1EphemType);
  k.ephem_type = eph.empty() ? 0 : eph[0];

  store_read(k.incl_deg, k.incl_deg_read, decimal(l2, kL2Incl));
  store_read(k.raan_deg, k.raan_deg_read, decimal(l2, kL2Raan));
  store_read(k.ecc, k.ecc_read, text_to_double("0." + std::string(field(l2, kL2Ecc))));
  store_read(k.argp_deg, k.argp_deg_read, decimal(l2, kL2Argp));
  store_read(k.mean_anom_deg, k.mean_anom_deg_read, decimal(l2, kL2MeanAnom));
  store_read(k.mean_motion, k.mean_motion_read, decimal(l2, kL2MeanMotion));
  k.rev_number = trunc_to_int32(decimal(l2, kL2RevNumber));
  k.valid = true;
  return k;
}

int read_tle_set(std::FILE* f, std::string& name_out, KeplerSet& set_out, UiSink* messages) {
  std::array<std::string, 3> buf;  // name line, line 1, line 2
  while (read_line(f, buf[2])) {
    if (!buf[1].empty() && buf[1][0] == '1' && !buf[2].empty() && buf[2][0] == '2') {
      name_out = name_from_line(buf[0]);
      set_out = decode_tle_lines(buf[1], buf[2]);
      if (messages) {
        check_line(buf[1], 1, name_out, *messages);
        check_line(buf[2], 2, name_out, *messages);
      }
      return 1;
    }
    std::swap(buf[0], buf[1]);
    std::swap(buf[1], buf[2]);
  }
  return 0;
}

}  // namespace tarvex

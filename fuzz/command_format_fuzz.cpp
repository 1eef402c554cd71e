// The serial position format ("Poscmd") and the external-program commands come from the
// preference file, the satellite name from element files: any text and any angle must
// format within the command's capacity, without a read or write outside a buffer and
// without a conversion that reads an argument that is not there.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "rotor/ext_programs.h"
#include "rotor/rotor_position.h"

namespace {

// A float from four bytes: every pattern, NaN and infinities included.
float take_float(const std::uint8_t*& p, std::size_t& left) {
  float f = 0;
  if (left >= 4) {
    std::memcpy(&f, p, 4);
    p += 4;
    left -= 4;
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  std::size_t left = size;
  const float first = take_float(p, left), second = take_float(p, left);
  if (left == 0) return 0;
  const std::size_t cut = p[0] % left;
  const std::string_view rest(reinterpret_cast<const char*>(p + 1), left - 1);
  const std::string_view name = rest.substr(0, cut);
  const std::string_view format = rest.substr(std::min(cut, rest.size()));

  std::string out;
  tarvex::format_poscmd(out, format, static_cast<std::int32_t>(p[0] & 1), first, second);
  if (out.empty() || out.size() > tarvex::kPoscmdTextMax + 1) std::abort();
  if (out.back() != '\n' && out.back() != '\r') std::abort();

  tarvex::ExtValues v;
  v.name = name;
  v.first = first;
  v.second = second;
  v.rotor.azim = first;
  v.rotor.elev = second;
  v.closing_kmh = static_cast<double>(first) * 1e30;
  v.doppler = std::nan("");
  const std::string cmd = tarvex::expand_command(format, v);
  // The quoted name is at most twice the name plus its quotes.
  if (cmd.size() > format.size() + 2 * name.size() + 2 + 50) std::abort();
  return 0;
}

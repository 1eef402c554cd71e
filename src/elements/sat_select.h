// What the window "Select satellite" lists and what its "Accept" makes of the choice,
// without the window: the rows of the two lists (available on the left, in the main
// list on the right), capped so that a huge element file cannot flood the window, the
// titles of the sorted columns, and the new main-list records made from the names the
// user chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/records.h"

namespace tarvex {

struct SatSelectRow {
  std::string name;
  std::string ref_time;  // "Day 21 year 18"
};

// More sets than this are not listed; each file with sets beyond it adds one row
// "More..." / "(truncated at 1000)" to the left list.
inline constexpr int kSelectRowCap = 1000;
inline constexpr std::string_view kSelectMoreName = "More...";
inline constexpr std::string_view kSelectMoreText = "(truncated at 1000)";

struct SatSelectRows {
  std::vector<SatSelectRow> left;   // in the files, not in the main list
  std::vector<SatSelectRow> right;  // in the files and in the main list
  int listed = 0;                   // sets listed (the "More..." rows not counted)
};

// "Day %d year %d": the whole epoch day and the two-digit year of a 20xx epoch.
std::string sat_ref_time_text(const KeplerSet& k);

// Every set of every loaded file in file and list order, on the right when the main
// list holds a satellite of its name, else on the left.
SatSelectRows sat_select_rows(const KeplerFileList& files, const SatList& main);

// The records "Accept" puts in the main list: for each name, the first set of that
// name in the files (first file first), with its elements initialised to `now_unix`
// and the scan-line and downlink parameters of its name. Names found in no file are
// dropped; a name given twice makes one record. The geostationary kind is left to the
// next refresh from the files.
SatList accepted_sats(const KeplerFileList& files, const std::vector<std::string>& names, std::int64_t now_unix);

// Sort direction of a column title's mark.
enum class SortMark { None, Ascending, Descending };

// The title of column `col` of the selection lists: `base` with " [v]" (ascending) or
// " [^]" (descending) when sorted, padded with blanks to 30 characters for column 0
// and 10 for the others. The mark follows the name, so a narrow column still shows it.
std::string sat_select_title(std::string_view base, int col, SortMark mark);

}  // namespace tarvex

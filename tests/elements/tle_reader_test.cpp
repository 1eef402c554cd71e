/*
 * Tests read_tle_set, which reads one two-line element set from a FILE* on each call, with an
 * optional name line before it. It returns 1 for each set found and 0 at the end, and it can send
 * checksum warnings to a sink. The tests compare against 979 reference sets and check the
 * fixed-column fields and the "assumed decimal" exponent form. They also cover two-digit years,
 * name cleaning and cutting, blank lines and junk lines between sets, trailing padding, checksum
 * warnings, and lines that are too short.
 */
#include "elements/tle_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/element_reference.h"
#include "elements/mem_file.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

using testing::mem_file;

// The columns follow the two-line layout, so with_cols can overwrite single fields by their
// 1-based column.
const char kL1[] = "1 25338U 98030A   24001.50000000  .00000123  00000-0  12345-4 0  9995";
const char kL2[] = "2 25338  98.5000 123.4567 0001234  45.6789 314.5678 14.25000000345678";

struct Read {
  std::string name;
  KeplerSet set;
};

std::vector<Read> read_all(std::string_view text) {
  auto f = mem_file(text);
  std::vector<Read> out;
  Read r;
  while (read_tle_set(f.get(), r.name, r.set)) out.push_back(r);
  return out;
}

// `col` is 1-based, and `text` overwrites exactly text.size() characters, so the line keeps its
// length. For example, with_cols(kL1, 19, "69") writes the year digits in columns 19 and 20.
std::string with_cols(std::string line, std::size_t col, std::string_view text) {
  line.replace(col - 1, text.size(), text);
  return line;
}

TEST(TleReader, AllReferenceSetsMatchPythonSgp4) {
  const auto ref = testing::load_reference();
  ASSERT_EQ(ref.size(), 979u);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(TARVEX_TEST_DATA "/satellites_979.txt", "r"));
  ASSERT_TRUE(f);
  std::string name;
  KeplerSet k;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    ASSERT_EQ(read_tle_set(f.get(), name, k), 1) << "set " << i;
    // The expected name is everything before '(' with trailing blanks and tabs removed. With no
    // '(', npos keeps the whole name.
    std::string want = ref[i].name.substr(0, ref[i].name.find('('));
    want.erase(want.find_last_not_of(" \t") + 1);
    EXPECT_EQ(name, want);
    EXPECT_TRUE(k.valid);
    // Tolerance 0: the values from the text file must equal the reference exactly.
    testing::expect_matches(k, ref[i], 0, "set " + std::to_string(i) + " " + ref[i].name);
  }
  EXPECT_EQ(read_tle_set(f.get(), name, k), 0);
}

TEST(TleReader, FieldsOfOneSet) {
  const auto sets = read_all(std::string("TEST SAT\n") + kL1 + "\n" + kL2 + "\n");
  ASSERT_EQ(sets.size(), 1u);
  const KeplerSet& k = sets[0].set;
  EXPECT_EQ(k.epoch_year, 124);
  // The day read from "24001.50000000" is compared exactly. The revolution number 34567 comes from
  // columns 64 to 68 of kL2, the column just before the checksum digit.
  EXPECT_EQ(k.epoch_day_read, 1.5);
  EXPECT_FLOAT_EQ(k.ndot2, 1.23e-6f);
  EXPECT_FLOAT_EQ(k.bstar, 1.2345e-5f);
  EXPECT_EQ(k.ephem_type, '0');
  EXPECT_FLOAT_EQ(k.incl_deg, 98.5f);
  EXPECT_FLOAT_EQ(k.raan_deg, 123.4567f);
  EXPECT_FLOAT_EQ(k.ecc, 0.0001234f);
  EXPECT_FLOAT_EQ(k.argp_deg, 45.6789f);
  EXPECT_FLOAT_EQ(k.mean_anom_deg, 314.5678f);
  EXPECT_FLOAT_EQ(k.mean_motion, 14.25f);
  EXPECT_EQ(k.rev_number, 34567);
}

TEST(TleReader, AssumedDecimalForms) {
  struct Row {
    const char* field;
    double want;
  } rows[] = {
      {" 12345-4", 1.2345e-5},
      {" 00000+0", 0},
      {"        ", 0},
      {"-11606-4", -1.1606e-5},
      {" 12345+1", 1.2345},
      {" 12345-0", 0.12345},  // exponent digit 0: no scaling whatever the sign
      {"+12345-1", 0.012345},
      {" 1234", 0.01234},     // cut short: no exponent, the mantissa alone
      {" ", 0},
      {"", 0},
  };
  for (const Row& r : rows) {
    // A field is a sign, mantissa digits with a decimal point assumed in front of them, then the
    // exponent's sign and digit. So " 12345-4" is 0.12345e-4 = 1.2345e-5.
    EXPECT_NEAR(assumed_decimal(r.field), r.want, 1e-12 + 1e-9 * std::fabs(r.want)) << '"' << r.field << '"';
  }
  // Through the reader: BSTAR, and the second derivative written the same way.
  const std::string l1 = with_cols(with_cols(kL1, 54, "-11606-4"), 45, " 12345-5");
  const auto sets = read_all(l1 + "\n" + kL2);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_FLOAT_EQ(sets[0].set.bstar, -1.1606e-5f);
  EXPECT_FLOAT_EQ(sets[0].set.nddot6, 1.2345e-6f);
}

TEST(TleReader, EpochYearsAndEccentricity) {
  struct Row {
    const char* year;
    int want;
  } rows[] = {{"69", 169}, {"70", 70}, {"00", 100}, {"99", 99}, {"24", 124}};
  // Years are counted from 1900. Two digits below 70 get 100 added, so "69" gives 169 and "00"
  // gives 100, while "70" stays 70.
  for (const Row& r : rows) {
    const auto sets = read_all(with_cols(kL1, 19, r.year) + "\n" + kL2);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].set.epoch_year, r.want) << r.year;
  }
  // Eccentricity in columns 27 to 33 also has a decimal point assumed in front: "7000001" becomes
  // 0.7000001.
  const auto sets = read_all(std::string(kL1) + "\n" + with_cols(kL2, 27, "7000001"));
  EXPECT_FLOAT_EQ(sets[0].set.ecc, 0.7000001f);
}

TEST(TleReader, NamesAndLineStructure) {
  const std::string set = std::string(kL1) + "\n" + kL2 + "\n";
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } rows[] = {
      {"cut at '(' and trailing blanks", "NOAA 19 (something)\n" + set, {"NOAA 19"}},
      {"CR LF line ends", "ISS (ZARYA)  \r\n" + std::string(kL1) + "\r\n" + kL2 + "\r\n", {"ISS"}},
      {"no name lines", set + set, {"", ""}},
      {"line 2 last, no line end", "A\n" + std::string(kL1) + "\n" + kL2, {"A"}},
      {"blank lines, comments and HTML between sets",
       "<html><body>\n# comment\n\nA\n" + set + "\n\n<p>2 oops</p>\nB\n" + set + "</body></html>\n", {"A", "B"}},
      {"line 1 without line 2", "A\n" + std::string(kL1) + "\nB\n" + set, {"B"}},
      {"line 2 without line 1", "A\n" + std::string(kL2) + "\nB\n" + set, {"B"}},
      {"truncated set", "A\n" + set + "B\n" + std::string(kL1).substr(0, 30), {"A"}},
      {"empty", "", {}},
      // A long name line keeps its first characters, as many as a name holds.
      {"over-long name line", std::string(98, 'N') + "\n" + set, {std::string(39, 'N')}},
      {"long line, then a name", std::string(5000, 'x') + "\nTAIL (x)\n" + set, {"TAIL"}},
      {"name cut to capacity, then its blanks", std::string(38, 'N') + "  Z\n" + set, {std::string(38, 'N')}},
      {"NUL bytes in the name", std::string("AB\0CD\n", 6) + set, {"AB"}},
      // Control characters would split the log and preference lines the name lands in;
      // bytes that are no UTF-8 upset the toolkit. Both show as substitutes.
      {"control characters in the name", "x\x0b" "Ext_progs\ty\x1b[0m\n" + set, {"x?Ext_progs?y?[0m"}},
      {"Latin-1 name", "M\xC9TOP\n" + set, {"M\xEF\xBF\xBDTOP"}},
      {"cut inside a UTF-8 character", std::string(38, 'N') + "\xC3\xBC\n" + set, {std::string(38, 'N')}},
  };
  // A name holds up to 39 characters. In "name cut to capacity" the cut leaves 38 N's and a blank,
  // and the blank is then trimmed. A NUL ends the name. Latin-1 É (0xC9) is not UTF-8 and becomes
  // U+FFFD.
  for (const Row& r : rows) {
    const auto sets = read_all(r.text);
    std::vector<std::string> names;
    for (const auto& s : sets) names.push_back(s.name);
    EXPECT_EQ(names, r.names) << r.what;
  }
}

// Padding after the columns (editors, web pages, fixed-width exports) and lines far
// beyond any set: the set is read as without them.
TEST(TleReader, TrailingBlanksAndLongLinesKeepTheSet) {
  const std::string pad(30, ' ');
  struct Row {
    const char* what;
    std::string text;
  } rows[] = {
      {"line 1 with 30 trailing blanks", "A\n" + std::string(kL1) + pad + "\n" + kL2 + "\n"},
      {"both lines padded, CR LF", "A \t\r\n" + std::string(kL1) + pad + "\r\n" + kL2 + pad + "\r\n"},
      {"line 2 padded at the end of the file", "A\n" + std::string(kL1) + "\n" + kL2 + pad},
      {"a 10000-character line before", std::string(10000, '1') + "\nA\n" + kL1 + "\n" + kL2 + "\n"},
  };
  // The set without padding sets the values that every padded row must match.
  const auto want = read_all(std::string("A\n") + kL1 + "\n" + kL2 + "\n");
  ASSERT_EQ(want.size(), 1u);
  for (const Row& r : rows) {
    const auto sets = read_all(r.text);
    ASSERT_EQ(sets.size(), 1u) << r.what;
    EXPECT_EQ(sets[0].name, "A") << r.what;
    EXPECT_EQ(sets[0].set.mean_motion_read, want[0].set.mean_motion_read) << r.what;
    EXPECT_EQ(sets[0].set.bstar, want[0].set.bstar) << r.what;
    EXPECT_EQ(sets[0].set.rev_number, want[0].set.rev_number) << r.what;
  }
}

// A changed digit is not caught by any field, so the checksum is: the set is still used,
// and the warning names it.
TEST(TleReader, ChecksumMismatchIsSaidAndTheSetUsed) {
  // kL1 and kL2 carry made-up checksum digits; these are the right ones.
  const std::string l1 = with_cols(kL1, 69, "8"), l2 = with_cols(kL2, 69, "3");
  struct Row {
    const char* what;
    std::string l1, l2;
    std::string warning;  // empty: nothing said
  } rows[] = {
      {"both right", l1, l2, ""},
      {"mean motion digit changed", l1, with_cols(l2, 56, "3"),
       "warning: element set NOAA 19: checksum of line 2 is 3, its digits give 4; the set is used as it stands\n"},
      {"line 1 checksum digit wrong", with_cols(l1, 69, "0"), l2,
       "warning: element set NOAA 19: checksum of line 1 is 0, its digits give 8; the set is used as it stands\n"},
      {"a minus sign counts one", with_cols(l1, 54, "-"), l2,
       "warning: element set NOAA 19: checksum of line 1 is 8, its digits give 9; the set is used as it stands\n"},
      {"no checksum column", l1.substr(0, 68), l2, ""},
      {"not a digit there", with_cols(l1, 69, "x"), l2, ""},
  };
  for (const Row& r : rows) {
    test::RecordingSink sink;
    auto f = mem_file("NOAA 19\n" + r.l1 + "\n" + r.l2 + "\n");
    std::string name;
    KeplerSet k;
    // A mismatch only causes a warning: the set is still returned and stays valid.
    ASSERT_EQ(read_tle_set(f.get(), name, k, &sink), 1) << r.what;
    EXPECT_TRUE(k.valid) << r.what;
    EXPECT_EQ(sink.diags, r.warning) << r.what;
  }
  // Without a name line the catalogue number names the set.
  test::RecordingSink sink;
  // A line-2 checksum of 0 is wrong, and with no name line the warning names the set by its
  // catalogue number.
  auto f = mem_file(l1 + "\n" + with_cols(l2, 69, "0") + "\n");
  std::string name;
  KeplerSet k;
  ASSERT_EQ(read_tle_set(f.get(), name, k, &sink), 1);
  EXPECT_NE(sink.diags.find("element set catalogue number 25338: checksum of line 2 is 0"), std::string::npos)
      << sink.diags;
}

TEST(TleReader, ShortAndGarbledLinesReadWithoutOverrun) {
  // Lines that stop early leave the missing fields at 0.
  const auto sets = read_all("X\n1\n2 25338  98.5\n");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_FLOAT_EQ(sets[0].set.incl_deg, 98.5f);
  EXPECT_EQ(sets[0].set.mean_motion, 0);
  EXPECT_EQ(sets[0].set.epoch_year, 100);  // no year digits: read as 0, i.e. 2000
  EXPECT_EQ(sets[0].set.ephem_type, 0);
  // A revolution number beyond any integer saturates instead of wrapping.
  const auto big = read_all(std::string(kL1) + "\n" + with_cols(kL2, 64, "9e999"));
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].set.rev_number, 2147483647);
}

}  // namespace
}  // namespace tarvex

/*
 * Downloads an element file from a web service by running curl or wget as a child process, checks
 * the reply, and only then puts it in place of the old file. KeplerDownload's constructor derives
 * the URL from the file name, creates a temporary file beside the target and starts the tool. poll
 * or wait then watch the child and the reply's size. finish checks the exit status, a wget log for
 * an https-to-http redirect, and whether the reply is a plausible two-line or XML element file. A
 * reply with fewer than half the old file's sets is set aside as ".new" unless shrinking is
 * accepted. Failures go through fail, which removes the temporary file and log and reports to the
 * sink.
 */
#include "elements/download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "elements/omm_reader.h"
#include "elements/tle_reader.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/name_text.h"
#include "platform/strformat.h"

namespace tarvex {

namespace {

// element_query keeps at most 20 characters of the group before the first dot and at most 19 of
// the format after it.
constexpr std::size_t kGroupMax = 20;
constexpr std::size_t kFormatMax = 19;
// The lines keplerfile_kind reads hold at most this many characters.
constexpr int kKindLineCap = 100;
// The pieces of the file head: one read of at most 80 bytes, so 79 characters.
constexpr int kHeadPieceCap = 80;
// curl's exit status when the reply exceeds --max-filesize.
constexpr int kCurlTooLarge = 63;
// How often the blocking form looks at the reply's size while it waits.
constexpr int kPollMs = 200;

// Lets File close its stream when it leaves scope, so every early return in the readers below
// closes the file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// These characters pass through url_encode unchanged; every other byte becomes %XX.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Encodes each byte as unsigned, so "amateur radio" becomes "amateur%20radio" and a byte 0xC3
// becomes "%C3"; multi-byte characters are encoded byte by byte.
std::string url_encode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Folds only `s` to lower case, so `prefix` must be written in lower case, as every caller here
// does.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Returns -1 when stat fails, for example before the tool has created the file; a size compared
// against the limit is then never counted as too large.
std::int64_t file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Up to `max` bytes of `f` from offset `from`.
std::string read_at(std::FILE* f, long from, std::size_t max) {
  // Returns empty on a failed seek; otherwise the result is trimmed to the bytes fread actually
  // delivered.
  std::string out(max, '\0');
  if (std::fseek(f, from, SEEK_SET) != 0) return {};
  out.resize(std::fread(out.data(), 1, max, f));
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The last line of `s` (after trailing blanks are dropped), and `s` before it.
std::string_view last_line(std::string_view& s) {
  // Trace for "A\nB\n  ": trimming gives "A\nB", the newline sits at 1, the line is "B" and `s` is
  // left as "A". A single line returns itself and leaves `s` empty.
  s = trim_end(s);
  const std::size_t nl = s.rfind('\n');
  const std::string_view line = nl == std::string_view::npos ? s : s.substr(nl + 1);
  s = nl == std::string_view::npos ? std::string_view() : s.substr(0, nl);
  return line;
}

// The name of the outer element of an XML text: the first tag after the declaration,
// processing instructions, comments and the document type. Empty when there is none.
std::string root_element(std::string_view head) {
  std::size_t i = 0;
  // Skips a leading byte-order mark before looking for the first tag.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < head.size()) {
    if (is_blank(head[i])) {
      ++i;
      continue;
    }
    // Any text before the first tag means there is no root element.
    if (head[i] != '<') return {};
    std::string_view rest = head.substr(i);
    std::size_t end;
    if (rest.substr(0, 2) == "<?") {
      end = rest.find("?>");
      // An unterminated declaration, comment or doctype within the given head also gives an empty
      // name. Callers pass only the first 4096 bytes, so such a construct longer than that yields
      // no root.
      if (end == std::string_view::npos) return {};
      i += end + 2;
    } else if (rest.substr(0, 4) == "<!--") {
      end = rest.find("-->");
      if (end == std::string_view::npos) return {};
      i += end + 3;
    } else if (rest.substr(0, 2) == "<!") {
      end = rest.find('>');
      if (end == std::string_view::npos) return {};
      i += end + 1;
    } else {
      // The name runs up to a blank, '>' or '/'. For example, "<omm id='1'>" gives "omm" and
      // "<omm/>" gives "omm"; a prefixed name such as "a:omm" is kept whole.
      std::size_t n = 1;
      while (n < rest.size() && !is_blank(rest[n]) && rest[n] != '>' && rest[n] != '/') ++n;
      return std::string(rest.substr(1, n - 1));
    }
  }
  return {};
}

// The whole of a reply, which is known to be within kDownloadMaxBytes.
std::string read_file_text(const std::string& path) {
  // Reads in 64 KiB chunks and stops once the text passes the limit, so the result can exceed it
  // by at most one chunk. Returns empty text when the file can't be opened.
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return {};
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
    text.append(buf, got);
    if (text.size() > static_cast<std::size_t>(kDownloadMaxBytes)) break;
  }
  return text;
}

// Accepts only mean motion strictly between 0 and 100, eccentricity in [0, 1), inclination from 0
// to 180 degrees, and an epoch day from 1 up to but not including 367.
bool plausible(const KeplerSet& k) {
  return k.mean_motion_read > 0 && k.mean_motion_read < 100 && k.ecc >= 0 && k.ecc < 1 && k.incl_deg >= 0 &&
         k.incl_deg <= 180 && k.epoch_day_read >= 1 && k.epoch_day_read < 367;
}

bool blank_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), is_blank);
}

// Quotes a shortened line for messages and marks with "..." any line longer than 60 bytes.
std::string line_text(std::string_view line) {
  return "'" + escape_non_ascii(cut_utf8(line, 60)) + (line.size() > 60 ? "...'" : "'");
}

// Lines of a two-line text without their line ends and trailing blanks.
std::vector<std::string_view> text_lines(std::string_view text) {
  // Produces no empty line for a final "\n", since the loop stops once the text is used up;
  // "a\n\nb\n" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// Line 1 up to the ephemeris type (column 63) and line 2 up to the revolution number
// (column 68): what the reader takes from them.
constexpr std::size_t kLine1Min = 63;
constexpr std::size_t kLine2Min = 68;

bool line_1(std::string_view l) { return l.size() >= 2 && l[0] == '1' && l[1] == ' '; }
bool line_2(std::string_view l) { return l.size() >= 2 && l[0] == '2' && l[1] == ' '; }

ElementReplyCheck check_two_line(std::string_view text) {
  ElementReplyCheck r;
  const std::vector<std::string_view> lines = text_lines(text);
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view l = lines[i];
    if (l.empty()) {
      ++i;
      continue;
    }
    // A name line stands right before line 1.
    const std::size_t first = line_1(l) ? i : i + 1;
    if (first + 1 >= lines.size() || !line_1(lines[first]) || !line_2(lines[first + 1])) {
      r.why = "line " + std::to_string(i + 1) + " " + line_text(l) + " is no part of an element set";
      return r;
    }
    const std::string_view l1 = lines[first], l2 = lines[first + 1];
    // Checks the lengths first, so decode_tle_lines is only handed lines that reach the columns it
    // reads.
    if (l1.size() < kLine1Min || l2.size() < kLine2Min) {
      r.why = "the element set at line " + std::to_string(first + 1) + " is cut short";
      return r;
    }
    if (!plausible(decode_tle_lines(l1, l2))) {
      r.why = "the element set at line " + std::to_string(first + 1) + " holds impossible values";
      return r;
    }
    ++r.sets;
    // Skips the optional name line and both element lines before looking at the next line.
    i = first + 2;
  }
  // Text that is empty or all blank ends here with no sets, so it never counts as a good reply.
  if (r.sets == 0) r.why = "the reply holds no element set";
  r.ok = r.why.empty();
  return r;
}

// The first place where text that is no element stands between two tags, outside an
// element that holds text only; npos when there is none.
std::size_t stray_xml_text(std::string_view s) {
  // Looks at the gap before each tag. Text is accepted only right after an opening,
  // non-self-closing tag and only when the next tag closes an element. For example,
  // "<a><b>x</b></a>" passes, while "<a>x<b/></a>" returns the offset of "x".
  bool text_allowed = false;  // the last tag opened an element that may hold text
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t lt = s.find('<', i);
    const std::string_view between = s.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i);
    const bool closing = lt != std::string_view::npos && s.substr(lt, 2) == "</";
    if (!blank_text(between) && !(text_allowed && closing))
      return i + static_cast<std::size_t>(std::find_if_not(between.begin(), between.end(), is_blank) - between.begin());
    if (lt == std::string_view::npos) return std::string_view::npos;
    std::size_t end;
    if (s.substr(lt, 4) == "<!--") {
      end = s.find("-->", lt + 4);
      end = end == std::string_view::npos ? end : end + 3;
      // A comment inside a text element keeps that element's right to text.
      i = end == std::string_view::npos ? s.size() : end;
      continue;
    }
    end = s.find('>', lt);
    // A tag with no closing '>' is reported at its '<'.
    if (end == std::string_view::npos) return lt;
    const std::string_view tag = s.substr(lt, end + 1 - lt);
    // "<b>" opens an element that may hold text. "<b/>", "<?…?>", "<!…>", closing tags and a bare
    // "<>" don't.
    text_allowed = !closing && tag.size() > 2 && tag[1] != '?' && tag[1] != '!' && tag[tag.size() - 2] != '/';
    i = end + 1;
  }
  return std::string_view::npos;
}

// Applies the same test as the XML branch of keplerfile_complete, but to the reply text in memory.
bool xml_ends_with_root(std::string_view text) {
  const std::string root = root_element(text.substr(0, 4096));
  if (root.empty()) return false;
  std::string_view end = trim_end(text);
  if (end.empty() || end.back() != '>') return false;
  end.remove_suffix(1);
  end = trim_end(end);
  const std::string close = "</" + root;
  // For root "omm", the text must end in "</omm>", with blanks allowed before the '>' and after
  // it.
  return end.size() >= close.size() && end.substr(end.size() - close.size()) == close;
}

ElementReplyCheck check_omm(std::string_view text) {
  ElementReplyCheck r;
  // Runs before the byte-order mark is removed, since root_element skips the mark itself.
  if (!xml_ends_with_root(text)) {
    r.why = "the XML does not end with the closing tag of its outer element";
    return r;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
  if (const std::size_t at = stray_xml_text(text); at != std::string_view::npos) {
    // Converts the offset into a 1-based line number by counting the newlines before it.
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
    r.why = "line " + std::to_string(line) + " holds text that is no part of an element";
    return r;
  }
  OmmCursor c = omm_first(xml_parse_text(std::string(text)));
  if (c.tree.mismatches > 0) {
    r.why = std::to_string(c.tree.mismatches) + " closing tag(s) do not match their element";
    return r;
  }
  long omms = 0;
  // Counts every element named "omm" in the parsed tree. Sets that omm_next delivered and that
  // passed plausible are counted in r.sets, so any difference is reported as incomplete sets.
  for (const XmlNode& n : c.tree.nodes) omms += c.tree.name(n) == "omm";
  std::string name;
  KeplerSet k;
  long implausible = 0;
  while (omm_next(c, name, k)) {
    if (plausible(k)) ++r.sets;
    else ++implausible;
  }
  // Only the first applicable reason is reported: no sets at all, then impossible values, then
  // incomplete sets.
  if (r.sets == 0) r.why = "the reply holds no element set";
  else if (implausible > 0) r.why = std::to_string(implausible) + " element set(s) hold impossible values";
  else if (r.sets < omms) r.why = std::to_string(omms - r.sets) + " of " + std::to_string(omms) + " element sets are incomplete";
  r.ok = r.why.empty();
  return r;
}

}  // namespace

// Returns 'x' whenever ".xml" occurs anywhere in the name, so "gps.xml" and "gps.xml.old" are both
// XML. The match is case-sensitive, so "GPS.XML" is treated as a two-line file.
int slot_kind(std::string_view name) { return name.find(".xml") != std::string_view::npos ? 'x' : 't'; }

// Rejects NUL bytes first. After that, only the first non-blank character of the first 4096 bytes
// decides whether the reply looks like XML. An HTML error page also starts with '<', so it fails a
// two-line request here.
ElementReplyCheck check_element_reply(std::string_view text, int kind) {
  ElementReplyCheck r;
  if (text.find('\0') != std::string_view::npos) {
    r.why = "the reply holds NUL bytes";
    return r;
  }
  std::string_view start = text.substr(0, 4096);
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  while (!start.empty() && is_blank(start.front())) start.remove_prefix(1);
  const bool looks_xml = !start.empty() && start.front() == '<';
  if (kind == 'x' && !looks_xml) {
    r.why = "an XML file was asked for and the reply is no XML";
    return r;
  }
  if (kind == 't' && looks_xml) {
    r.why = "a two-line file was asked for and the reply is XML or HTML";
    return r;
  }
  return kind == 'x' ? check_omm(text) : check_two_line(text);
}

// Returns -1 when `path` is not a regular file or can't be opened, for example before a first
// download; finish treats any count that is not positive as nothing to protect.
long element_file_sets(const std::string& path) {
  if (!is_regular_file(path)) return -1;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return -1;
  long n = 0;
  std::string name;
  KeplerSet k;
  if (slot_kind(path) == 'x') {
    OmmCursor c = omm_first(xml_parse(f.get()));
    while (omm_next(c, name, k)) ++n;
  } else {
    while (read_tle_set(f.get(), name, k)) ++n;
  }
  return n;
}

// For a target "amateur.txt", a shrunk reply is kept as "amateur.txt.new" while the old file stays
// untouched.
std::string shrunk_reply_path(const std::string& target) { return target + ".new"; }

bool wget_log_downgraded(std::string_view log) {
  while (!log.empty()) {
    const std::size_t nl = log.find('\n');
    std::string_view line = log.substr(0, nl);
    log = nl == std::string_view::npos ? std::string_view() : log.substr(nl + 1);
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    std::string_view value;
    if (starts_with_nocase(line, "location:")) value = line.substr(9);
    else if (const std::size_t u = line.find(" URL:"); u != std::string_view::npos) value = line.substr(u + 5);
    else continue;
    while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
    if (starts_with_nocase(value, "http://")) return true;
  }
  return false;
}

// Prefers curl over wget, judging each tool by whether its version query exits with status 0.
int probe_downloader() {
  if (run_quiet({"curl", "--version"}) == 0) return DL_CURL;
  if (run_quiet({"wget", "-q", "--version"}) == 0) return DL_WGET;
  return DL_NONE;
}

// Uses only the part after the last '/'. For example, "dir/amateur.txt" gives group "amateur" and
// format "TLE", and "gps.xml" gives "gps" and "XML". A name without a dot leaves the format empty,
// and any other extension is passed on as written.
ElementQuery element_query(std::string_view name) {
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  ElementQuery q;
  const std::size_t dot = name.find('.');
  // std::min also caps the group at 20 characters when there is no dot and `dot` is npos.
  q.group = std::string(name.substr(0, std::min(dot, kGroupMax)));
  if (dot != std::string_view::npos) {
    q.format = std::string(name.substr(dot + 1, kFormatMax));
    if (q.format == "xml") q.format = "XML";
    else if (q.format == "txt") q.format = "TLE";
  }
  return q;
}

std::string element_url(std::string_view service, const ElementQuery& q) {
  while (!service.empty() && service.back() == '/') service.remove_suffix(1);
  return std::string(service) + "/NORAD/elements/gp.php?GROUP=" + url_encode(q.group) + "&FORMAT=" +
         url_encode(q.format);
}

// The scheme is matched case-insensitively and the host must follow it directly. A space, control
// byte or DEL anywhere in the address rejects it.
bool valid_service_address(std::string_view service) {
  std::string_view host;
  if (starts_with_nocase(service, "https://")) host = service.substr(8);
  else if (starts_with_nocase(service, "http://")) host = service.substr(7);
  else return false;
  if (host.empty() || host[0] == '/') return false;
  for (const char ch : service) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

std::vector<std::string> downloader_argv(int tool, const std::string& out_path, const std::string& url,
                                         const std::string& log_path) {
  // An output name that starts with "-" would read as an option or as standard output.
  const std::string out = out_path.starts_with('-') ? "./" + out_path : out_path;
  const bool https = starts_with_nocase(url, "https://");
  const std::string max_redirects = std::to_string(kDownloadMaxRedirects);
  switch (tool) {
    case DL_CURL:
      return {"curl", "-s", "-o", out, url,
              "--max-filesize", std::to_string(kDownloadMaxBytes),
              "--connect-timeout", "10",
              // A server that sends nothing for 10 seconds is given up, as wget does.
              "--speed-limit", "1", "--speed-time", "10",
              "--max-time", "600",
              // An error page is no reply; a moved service is followed, but never from
              // https to plain http, where anyone on the way could answer.
              "-f", "-L", "--max-redirs", max_redirects,
              "--proto", "=http,https", "--proto-redir", https ? "=https" : "=http,https"};
    case DL_WGET: {
      // wget gets three tries and a 10-second timeout but no size limit, so poll's size check is
      // what stops an oversized wget reply.
      std::vector<std::string> argv{"wget", "-q", "--tries=3", "--timeout=10", "-O", out, url,
                                    "--max-redirect=" + max_redirects};
      if (https && !log_path.empty()) {
        // wget has no switch against a redirect to http: its log shows one.
        const std::string log = log_path.starts_with('-') ? "./" + log_path : log_path;
        // "-nv" replaces "-q" so the log receives lines at all, and "-S" adds the server headers
        // that wget_log_downgraded reads.
        argv[1] = "-nv";
        argv.insert(argv.begin() + 2, {"-S", "-o", log});
      }
      return argv;
    }
    default:
      return {};
  }
}

// Joins the words with single spaces and no quoting, so the text is for display only; it is cut to
// kCommandCap.
std::string downloader_command_text(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return cut_to_capacity(text, kCommandCap);
}

int keplerfile_kind(const std::string& path) {
  File f(std::fopen(path.c_str(), "r"));
  if (!f) return 0;
  char line[kKindLineCap];
  if (!std::fgets(line, sizeof line, f.get())) return 0;
  if (std::strstr(line, "<?xml")) return 'x';
  if (std::strstr(line, "html")) return 0;
  if (!std::fgets(line, sizeof line, f.get())) return 0;
  return line[0] == '1' ? 't' : 0;
}

bool keplerfile_complete(const std::string& path, int kind) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  const std::int64_t size = file_size(path);
  if (size <= 0) return false;
  // Enough of the end for two element lines, or for a closing tag with blanks after it.
  constexpr std::int64_t kTail = 1024;
  // Trace: a 5000-byte file is read from offset 3976 for 1024 bytes, while a 300-byte file is read
  // whole.
  const long from = static_cast<long>(size > kTail ? size - kTail : 0);
  std::string tail = read_at(f.get(), from, static_cast<std::size_t>(size - from));
  if (kind == 't') {
    std::string_view rest = tail;
    const std::string_view line2 = last_line(rest);
    const std::string_view line1 = last_line(rest);
    // Line 2 up to the revolution number (column 68) and line 1 up to the ephemeris
    // type (column 63): what the reader takes from them.
    return line2.size() >= 68 && line2[0] == '2' && line1.size() >= 63 && line1[0] == '1';
  }
  if (kind == 'x') {
    const std::string root = root_element(read_at(f.get(), 0, 4096));
    if (root.empty()) return false;
    std::string_view end = trim_end(tail);
    if (end.empty() || end.back() != '>') return false;
    end.remove_suffix(1);
    end = trim_end(end);
    const std::string close = "</" + root;
    return end.size() >= close.size() && end.substr(end.size() - close.size()) == close;
  }
  return false;
}

// Reads at most `pieces` chunks of up to 79 characters each, so one long line uses several pieces.
// Carriage returns are dropped, bytes 0x80 and above are shown as \xNN, and other control
// characters except newline and tab become '?'. Returns nullopt when the file can't be opened.
std::optional<std::string> file_head_text(const std::string& path, int pieces) {
  File f(std::fopen(path.c_str(), "r"));
  if (!f) return std::nullopt;
  std::string text;
  char piece[kHeadPieceCap];
  for (int n = 0; n < pieces && std::fgets(piece, sizeof piece, f.get());) {
    for (const char* p = piece; *p; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '\r') continue;
      if (c >= 0x80) text += strprintf("\\x%02x", c);  // the terminal or window shows text, never raw bytes
      else text += (c < ' ' && c != '\n' && c != '\t') || c == 0x7f ? '?' : *p;
    }
    // Appends "..." once the piece limit is reached, even if the file happens to end exactly
    // there.
    if (++n == pieces) text += "...";
  }
  return text;
}

void show_file_head(const std::string& path, int pieces, UiSink& sink) {
  if (const auto head = file_head_text(path, pieces)) sink.text_window("Error", *head);
}

std::string download_result_text(int code, std::string_view name) {
  const std::string n(name);
  switch (code) {
    case kDownloadOk: return "Download " + n + " OK";
    case kDownloadFailed: return "Download of " + n + " failed";
    case kDownloadNoTool: return "ERROR: Download problem; see preferences, tab 'Files'.";
    case kDownloadNotElements: return "Download of " + n + " empty!";
    case kDownloadShrunk: return "Download of " + n + " holds far fewer sets; old file kept";
    default: return "Unknown error";
  }
}

// Runs its checks in order. An early failure leaves the final code in result_, which poll and wait
// then return at once.
KeplerDownload::KeplerDownload(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink)
    : sink_(sink), name_(request.name), tool_(request.tool) {
  // This path bypasses fail: nothing has been created yet, so nothing is deleted and nothing is
  // reported to the sink.
  if (probe_downloader() == DL_NONE || (tool_ != DL_CURL && tool_ != DL_WGET)) {
    result_ = kDownloadNoTool;
    return;
  }
  if (!valid_service_address(request.service)) {
    fail(kDownloadFailed, "Element_service \"" + request.service + "\" is no http:// or https:// address");
    return;
  }
  if (name_.empty() || name_.back() == '/') {
    fail(kDownloadFailed, "no file name to download into");
    return;
  }
  if (const int err = replacement_target(name_, target_); err != 0) {
    fail(kDownloadFailed, "can't replace " + name_ + ": " + std::strerror(err));
    return;
  }
  int fd = -1;
  if (const int err = create_temp_beside(target_, tmp_, fd); err != 0) {
    // Clears tmp_ so that fail's drop_temp unlinks nothing.
    tmp_.clear();
    fail(kDownloadFailed, "can't create a file beside " + target_ + ": " + std::strerror(err));
    return;
  }
  ::close(fd);
  accept_shrink_ = request.accept_shrink;
  const std::string url = element_url(request.service, element_query(name_));
  // A log is used only for wget over https and is named after the temporary file.
  if (tool_ == DL_WGET && starts_with_nocase(url, "https://")) log_ = tmp_ + ".log";
  argv_ = downloader_argv(tool_, tmp_, url, log_);
  command_ = downloader_command_text(argv_);
  if (on_command) on_command(command_);
  if (const int err = child_.start(argv_); err != 0)
    fail(kDownloadFailed, "can't start " + argv_[0] + ": " + std::strerror(err));
}

// Destroying a running download kills the child and deletes its files through cancel.
KeplerDownload::~KeplerDownload() {
  if (result_ == kDownloadRunning) cancel();
}

void KeplerDownload::drop_temp() {
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  if (!log_.empty()) ::unlink(log_.c_str());
}

void KeplerDownload::fail(int code, const std::string& why) {
  drop_temp();
  sink_.diag(name_ + ": " + why + "\n");
  result_ = code;
}

// Never blocks. Once result_ is final, it is returned unchanged on every later call. While the
// child still runs, the reply's growing size is compared against the limit.
int KeplerDownload::poll() {
  if (result_ != kDownloadRunning) return result_;
  if (const auto status = child_.try_wait()) {
    finish(*status);
  } else if (file_size(tmp_) > kDownloadMaxBytes) {
    child_.kill();
    show_file_head(tmp_, kFileHeadPieces, sink_);
    fail(kDownloadNotElements, "the reply is larger than 50 MB");
  }
  return result_;
}

int KeplerDownload::wait() {
  while (poll() == kDownloadRunning) child_.wait_for(kPollMs);
  return result_;
}

void KeplerDownload::cancel() {
  if (result_ != kDownloadRunning) return;
  child_.kill();
  fail(kDownloadFailed, "download cancelled");
}

void KeplerDownload::finish(int status) {
  // Only statuses 0 and 1, plus curl's too-large status, go on to the reply checks; any other
  // status fails.
  if (status != 0 && status != 1 && !(tool_ == DL_CURL && status == kCurlTooLarge)) {
    fail(kDownloadFailed, strprintf("%s ended with status %d", argv_[0].c_str(), status));
    return;
  }
  std::string why;
  ElementReplyCheck check;
  // Status 63 reaches this point only for curl, since the check above already failed it for wget.
  if (status == kCurlTooLarge || file_size(tmp_) > kDownloadMaxBytes) {
    why = "the reply is larger than 50 MB";
  } else if (!log_.empty() && wget_log_downgraded(read_file_text(log_))) {
    fail(kDownloadFailed, "the service redirected from https to plain http; the reply is not used");
    return;
  } else if (check = check_element_reply(read_file_text(tmp_), slot_kind(name_)); !check.ok) {
    why = check.why;
  } else {
    const long old_sets = element_file_sets(target_);
    // Trace: with an old file of 40 sets, a reply of 19 gives 38 < 40 and is set aside, while a
    // reply of 20 gives 40 and replaces the file. An old count of 0 or -1 never blocks.
    if (!accept_shrink_ && old_sets > 0 && check.sets * 2 < old_sets) {
      // A service that answers with a small part of a group (a fault on its side, a
      // group that was split) must not cost the user the sets they track.
      const std::string aside = shrunk_reply_path(target_);
      if (const int err = commit_temp(tmp_, aside); err != 0) {
        fail(kDownloadFailed, "can't keep the reply as " + aside + ": " + std::strerror(err));
        return;
      }
      if (!log_.empty()) ::unlink(log_.c_str());
      sink_.diag(strprintf("%s: the reply holds %ld element set(s), the file %ld; the file is kept and the "
                           "reply saved as %s (--accept-shrink takes such a reply)\n",
                           name_.c_str(), check.sets, old_sets, aside.c_str()));
      result_ = kDownloadShrunk;
      return;
    }
    if (const int err = commit_temp(tmp_, target_); err != 0) {
      fail(kDownloadFailed, "can't replace " + target_ + ": " + std::strerror(err));
      return;
    }
    if (!log_.empty()) ::unlink(log_.c_str());
    result_ = kDownloadOk;
    return;
  }
  // Shows the reply's head before fail deletes the temporary file; the order matters.
  show_file_head(tmp_, kFileHeadPieces, sink_);
  fail(kDownloadNotElements, why);
}

// Blocking form: starts the download and returns its final code from wait.
int download_keplerfile(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink) {
  KeplerDownload d(request, on_command, sink);
  return d.wait();
}

}  // namespace tarvex

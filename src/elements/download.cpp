#include "elements/download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/strformat.h"

namespace tarvex {

namespace {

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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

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

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::int64_t file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Up to `max` bytes of `f` from offset `from`.
std::string read_at(std::FILE* f, long from, std::size_t max) {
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
  if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < head.size()) {
    if (is_blank(head[i])) {
      ++i;
      continue;
    }
    if (head[i] != '<') return {};
    std::string_view rest = head.substr(i);
    std::size_t end;
    if (rest.substr(0, 2) == "<?") {
      end = rest.find("?>");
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
      std::size_t n = 1;
      while (n < rest.size() && !is_blank(rest[n]) && rest[n] != '>' && rest[n] != '/') ++n;
      return std::string(rest.substr(1, n - 1));
    }
  }
  return {};
}

}  // namespace

int probe_downloader() {
  if (run_quiet({"curl", "--version"}) == 0) return DL_CURL;
  if (run_quiet({"wget", "-q", "--version"}) == 0) return DL_WGET;
  return DL_NONE;
}

ElementQuery element_query(std::string_view name) {
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  ElementQuery q;
  const std::size_t dot = name.find('.');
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

std::vector<std::string> downloader_argv(int tool, const std::string& out_path, const std::string& url) {
  // An output name that starts with "-" would read as an option or as standard output.
  const std::string out = out_path.starts_with('-') ? "./" + out_path : out_path;
  switch (tool) {
    case DL_CURL:
      return {"curl", "-s", "-o", out, url,
              "--max-filesize", std::to_string(kDownloadMaxBytes),
              "--connect-timeout", "10",
              // A server that sends nothing for 10 seconds is given up, as wget does.
              "--speed-limit", "1", "--speed-time", "10",
              "--max-time", "600"};
    case DL_WGET:
      return {"wget", "-q", "--tries=3", "--timeout=10", "-O", out, url};
    default:
      return {};
  }
}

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

std::optional<std::string> file_head_text(const std::string& path, int pieces) {
  File f(std::fopen(path.c_str(), "r"));
  if (!f) return std::nullopt;
  std::string text;
  char piece[kHeadPieceCap];
  for (int n = 0; n < pieces && std::fgets(piece, sizeof piece, f.get());) {
    for (const char* p = piece; *p; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '\r') continue;
      text += (c < ' ' && c != '\n' && c != '\t') || c == 0x7f ? '?' : *p;
    }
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
    default: return "Unknown error";
  }
}

KeplerDownload::KeplerDownload(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink)
    : sink_(sink), name_(request.name), tool_(request.tool) {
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
    tmp_.clear();
    fail(kDownloadFailed, "can't create a file beside " + target_ + ": " + std::strerror(err));
    return;
  }
  ::close(fd);
  argv_ = downloader_argv(tool_, tmp_, element_url(request.service, element_query(name_)));
  command_ = downloader_command_text(argv_);
  if (on_command) on_command(command_);
  if (const int err = child_.start(argv_); err != 0)
    fail(kDownloadFailed, "can't start " + argv_[0] + ": " + std::strerror(err));
}

KeplerDownload::~KeplerDownload() {
  if (result_ == kDownloadRunning) cancel();
}

void KeplerDownload::drop_temp() {
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void KeplerDownload::fail(int code, const std::string& why) {
  drop_temp();
  sink_.diag(name_ + ": " + why + "\n");
  result_ = code;
}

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
  if (status != 0 && status != 1 && !(tool_ == DL_CURL && status == kCurlTooLarge)) {
    fail(kDownloadFailed, strprintf("%s ended with status %d", argv_[0].c_str(), status));
    return;
  }
  std::string why;
  int kind = 0;
  if (status == kCurlTooLarge || file_size(tmp_) > kDownloadMaxBytes) {
    why = "the reply is larger than 50 MB";
  } else if (kind = keplerfile_kind(tmp_); kind != 'x' && kind != 't') {
    why = "the reply is no element file";
  } else if (!keplerfile_complete(tmp_, kind)) {
    why = "the reply ends in the middle of an element set";
  } else {
    if (const int err = commit_temp(tmp_, target_); err != 0) {
      fail(kDownloadFailed, "can't replace " + target_ + ": " + std::strerror(err));
      return;
    }
    result_ = kDownloadOk;
    return;
  }
  show_file_head(tmp_, kFileHeadPieces, sink_);
  fail(kDownloadNotElements, why);
}

int download_keplerfile(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink) {
  KeplerDownload d(request, on_command, sink);
  return d.wait();
}

}  // namespace tarvex

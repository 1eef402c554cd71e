// Element-file download: which external downloader this machine has, and fetching an
// element file from the element service through it. The downloader runs as a child
// process; its reply lands in a temporary file beside the element file and replaces
// the element file in one rename only when it is a complete element file, so a failed
// or odd reply never costs the user the file they had.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"
#include "platform/ui_sink.h"

namespace tarvex {

// Which downloader answered the probe at start-up.
enum DownloadTool : std::int32_t { DL_NONE = 0, DL_CURL = 1, DL_WGET = 2 };

// DL_CURL when "curl --version" runs, else DL_WGET when "wget -q --version" runs, else
// DL_NONE. Both run without a shell, their output discarded.
int probe_downloader();

// Result codes of a download.
inline constexpr int kDownloadOk = 0;            // the file was replaced
inline constexpr int kDownloadFailed = 100;      // the downloader failed
inline constexpr int kDownloadNoTool = 112;      // no downloader available
inline constexpr int kDownloadNotElements = 119; // the reply is no element file
inline constexpr int kDownloadShrunk = 120;      // far fewer sets than the file: kept aside
inline constexpr int kDownloadRunning = -1;      // not finished yet

// A reply larger than this is refused as no element file.
inline constexpr std::int64_t kDownloadMaxBytes = 50LL * 1024 * 1024;

// How many pieces of a refused reply are shown.
inline constexpr int kFileHeadPieces = 50;

// What a configured file name asks the service for: the group is the file's name up to
// its first "." (at most 20 characters), the format what follows (at most 19), "xml"
// and "txt" becoming "XML" and "TLE". A directory part of the name is not part of the
// group.
struct ElementQuery {
  std::string group;
  std::string format;
};
ElementQuery element_query(std::string_view name);

// `service` (trailing "/" dropped) + "/NORAD/elements/gp.php?GROUP=" + group +
// "&FORMAT=" + format, group and format URL-encoded.
std::string element_url(std::string_view service, const ElementQuery& q);

// True when `service` is an http:// or https:// address without blanks or control
// characters: anything else would reach the downloader as something other than an
// address.
bool valid_service_address(std::string_view service);

// The downloader's arguments: curl -s -o OUT URL, or wget -q --tries=3 --timeout=10
// -O OUT URL. curl gets limits after these that wget has of its own or that are
// checked while it runs: the reply size, time-outs for connecting and for a silent
// server, and a ceiling for the whole transfer; and -f (an HTTP error status is a
// failure, not a reply), -L with at most kDownloadMaxRedirects redirects, none from
// https to http. wget follows redirects of its own, told the same limit; from an https
// address it writes its log with the server's headers to `log_path` (-nv -S -o, in
// place of -q), from which wget_log_downgraded tells a redirect to http. Empty for an
// unknown tool.
std::vector<std::string> downloader_argv(int tool, const std::string& out_path, const std::string& url,
                                         const std::string& log_path = {});
inline constexpr int kDownloadMaxRedirects = 5;

// True when a wget log (-nv -S) shows a redirect to, or a reply from, a plain http://
// address.
bool wget_log_downgraded(std::string_view log);

// The command as shown to the user: the arguments joined by blanks, at most 199
// characters.
std::string downloader_command_text(const std::vector<std::string>& argv);

// 'x' when the first line (at most 99 characters) holds "<?xml"; 0 when it holds
// "html", is missing or the file cannot be read; otherwise 't' when a second line
// follows that starts with '1', else 0.
int keplerfile_kind(const std::string& path);

// Whether a file of kind 'x' or 't' ends where such a file ends: XML with the closing
// tag of its outer element, two-line text with a whole line 2 after a line 1. A reply
// whose connection broke without the downloader noticing fails this.
bool keplerfile_complete(const std::string& path, int kind);

// The format an element file named `name` is read in, as the reader decides it: 'x'
// (OMM XML) when the name holds ".xml", else 't' (two-line text).
int slot_kind(std::string_view name);

// What a reply holds, measured against what its slot expects.
struct ElementReplyCheck {
  bool ok = false;
  long sets = 0;    // element sets that are whole and plausible
  std::string why;  // why the reply is refused; empty when ok
};

// Whether `text` may replace an element file of kind `kind` ('x' or 't'): a complete
// file of that format (an OMM reply for a two-line slot, or the reverse, is refused),
// at least one element set, every set whole and plausible (mean motion above 0,
// eccentricity in [0, 1), inclination in [0, 180], an epoch day in [1, 367)), and no
// stretch of text that is no part of a set: in two-line text every line not blank is a
// name line, line 1 or line 2 of a set; in XML every element closes as it opened,
// nothing but blanks stands between elements, and every "omm" element gives a set.
ElementReplyCheck check_element_reply(std::string_view text, int kind);

// The number of sets an existing element file holds (read as its name says); -1 when it
// cannot be read.
long element_file_sets(const std::string& path);

// Where a reply that holds far fewer sets than the file it would replace is kept:
// beside the file, named after it.
std::string shrunk_reply_path(const std::string& target);

// The start of a file for the "Error" window: `pieces` reads of at most 79 characters,
// then "..."; line feeds and tabs stay, carriage returns go, other control characters
// show as '?' and bytes from 0x80 up as "\xNN" (the text came from outside and goes to
// a terminal or a window). nullopt when the file cannot be opened.
std::optional<std::string> file_head_text(const std::string& path, int pieces);

// Shows file_head_text in a text window titled "Error"; nothing when the file cannot
// be opened.
void show_file_head(const std::string& path, int pieces, UiSink& sink);

// The text of a result code; `name` is the slot's file name.
std::string download_result_text(int code, std::string_view name);

struct DownloadRequest {
  std::string name;     // the slot's configured file name; the file lands there
  std::string service;  // base address of the element service ("Element_service")
  int tool = DL_NONE;   // the downloader found at start-up
  // A reply with fewer than half the sets of the file it replaces is kept beside it
  // (shrunk_reply_path) and the file stays, unless this is set.
  bool accept_shrink = false;
};

// Receives the command text before the downloader starts.
using DownloadCommandFn = std::function<void(std::string_view command)>;

// One download, running beside the caller. Starting it probes for a downloader,
// builds the command, hands it to `on_command`, creates the temporary file and starts
// the downloader; when any of that fails the result is there at once.
//
// A main loop watches handle() (readable when the downloader ends) and calls poll()
// then and on a timer a few times a second, which also keeps the reply under its size
// limit; without a handle (-1) the timer alone does. poll() never blocks; once it
// returns a result, the check of the reply and the replacement of the file are done
// and the messages have gone to the sink.
class KeplerDownload {
 public:
  KeplerDownload(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink);
  ~KeplerDownload();  // a download still running is cancelled
  KeplerDownload(const KeplerDownload&) = delete;
  KeplerDownload& operator=(const KeplerDownload&) = delete;

  int handle() const { return child_.exit_fd(); }
  int poll();
  // Blocks until the result is there.
  int wait();
  // Ends the downloader and drops its reply; the result is kDownloadFailed.
  void cancel();

  int result() const { return result_; }
  const std::vector<std::string>& argv() const { return argv_; }
  const std::string& command() const { return command_; }
  // The file the reply is written to while the downloader runs.
  const std::string& temp_path() const { return tmp_; }
  const std::string& target() const { return target_; }

 private:
  void finish(int status);
  void fail(int code, const std::string& why);
  void drop_temp();

  UiSink& sink_;
  std::string name_;
  std::string target_;
  std::string tmp_;
  std::string log_;  // wget's log, from an https address
  bool accept_shrink_ = false;
  std::vector<std::string> argv_;
  std::string command_;
  int tool_ = DL_NONE;
  ChildProcess child_;
  int result_ = kDownloadRunning;
};

// Downloads the file of `request.name`, waiting for the end: the blocking form for
// tarvex-cli. Returns the result code.
int download_keplerfile(const DownloadRequest& request, const DownloadCommandFn& on_command, UiSink& sink);

}  // namespace tarvex

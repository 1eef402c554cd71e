// OMM XML: the whole file becomes a flat tree, then each "omm" element is mapped to
// one element set. The reader is forgiving in the way element services need: it
// reports a mismatched closing tag and reads on, and an unclosed element at the end
// of a truncated file keeps what was read of it.
#include "elements/omm_reader.h"

#include <algorithm>
#include <iterator>

#include "platform/capacity.h"
#include "platform/name_text.h"
#include "platform/numbers.h"
#include "orbit/timeconv.h"
#include "platform/strformat.h"
#include "platform/xml_text.h"

namespace tarvex {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tag names run to the first blank or '>'.
std::size_t name_end(std::string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size() && !is_blank(s[i]) && s[i] != '>') ++i;
  return i;
}

std::uint32_t cut_len(std::size_t len) { return static_cast<std::uint32_t>(std::min(len, kXmlTextMax)); }

struct OpenElement {
  std::int32_t node;
  std::size_t text_start;  // just after the opening tag's '>'
  std::int32_t last_child = -1;
};

class Parser {
 public:
  Parser(std::string text, UiSink* messages) : messages_(messages) {
    // Spans are 32-bit: a document beyond 4 GiB is read up to there.
    if (text.size() > UINT32_MAX) text.resize(UINT32_MAX);
    t_.text = std::move(text);
    s_ = t_.text;
    // One node per '<' at most, and at most one per three characters ("<a>"): reserving
    // that keeps the node table from being copied while it grows.
    const auto tags = static_cast<std::size_t>(std::count(s_.begin(), s_.end(), '<'));
    t_.nodes.reserve(std::min(tags, s_.size() / 3 + 1));
  }

  XmlTree run() {
    std::size_t i = 0;
    while (i < s_.size()) {
      const std::size_t lt = s_.find('<', i);
      if (lt == std::string_view::npos) break;
      std::size_t next;
      if (starts(lt, "</")) {
        next = closing_tag(lt);
      } else if (starts(lt, "<?")) {
        next = skip_past(lt + 2, "?>");
      } else if (starts(lt, "<!--")) {
        next = skip_past(lt + 4, "-->");
      } else {
        next = opening_tag(lt);
      }
      i = next;
    }
    // The end of the text closes whatever is still open.
    for (const OpenElement& o : stack_) node(o.node).end = count();
    return std::move(t_);
  }

 private:
  bool starts(std::size_t at, std::string_view what) const { return s_.substr(at, what.size()) == what; }

  std::size_t skip_past(std::size_t from, std::string_view end) const {
    const std::size_t e = s_.find(end, from);
    return e == std::string_view::npos ? s_.size() : e + end.size();
  }

  XmlNode& node(std::int32_t i) { return t_.nodes[static_cast<std::size_t>(i)]; }
  std::int32_t count() const { return static_cast<std::int32_t>(t_.nodes.size()); }

  std::size_t opening_tag(std::size_t lt) {
    const std::size_t ne = name_end(s_, lt + 1);
    const std::size_t gt = s_.find('>', ne);
    if (gt == std::string_view::npos) return s_.size();  // a tag cut off by the end
    std::string_view name = s_.substr(lt + 1, ne - lt - 1);
    const bool empty_element = gt > lt + 1 && s_[gt - 1] == '/';
    if (empty_element && !name.empty() && name.back() == '/') name.remove_suffix(1);

    const std::int32_t idx = count();
    XmlNode n;
    n.name_off = static_cast<std::uint32_t>(lt + 1);
    n.name_len = cut_len(name.size());
    n.end = idx + 1;
    if (stack_.empty()) {
      n.prev = last_top_;
      if (last_top_ >= 0) node(last_top_).next = idx;
      last_top_ = idx;
    } else {
      OpenElement& parent = stack_.back();
      n.parent = parent.node;
      n.prev = parent.last_child;
      if (parent.last_child >= 0)
        node(parent.last_child).next = idx;
      else
        node(parent.node).child = idx;
      parent.last_child = idx;
    }
    t_.nodes.push_back(std::move(n));
    if (!empty_element) stack_.push_back({idx, gt + 1});
    return gt + 1;
  }

  std::size_t closing_tag(std::size_t lt) {
    const std::size_t ne = name_end(s_, lt + 2);
    const std::size_t gt = s_.find('>', ne);
    if (stack_.empty()) return gt == std::string_view::npos ? s_.size() : gt + 1;  // nothing open
    const OpenElement open = stack_.back();
    stack_.pop_back();
    XmlNode& n = node(open.node);
    if (n.child < 0) {
      n.value_off = static_cast<std::uint32_t>(open.text_start);
      n.value_len = cut_len(lt - open.text_start);
    }
    n.end = count();
    const std::string_view found = s_.substr(lt + 2, cut_len(ne - lt - 2));
    const std::string_view expected = t_.name(n);
    if (found != expected) {
      ++t_.mismatches;
      if (messages_)
        messages_->console(strprintf("XML PARSE ERROR: %s, expected %s\n", std::string(found).c_str(),
                                     std::string(expected).c_str()));
    }
    return gt == std::string_view::npos ? s_.size() : gt + 1;
  }

  UiSink* messages_;
  XmlTree t_;
  std::string_view s_;  // t_.text
  std::vector<OpenElement> stack_;
  std::int32_t last_top_ = -1;
};

// strptime-style number: blanks skipped, then 1..width digits while the value can
// still grow within `hi`; false when there is no digit or the value is out of range.
bool read_number(std::string_view s, std::size_t& i, int lo, int hi, int width, int& out) {
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  int v = 0;
  do {
    v = v * 10 + (s[i++] - '0');
  } while (--width > 0 && v * 10 <= hi && i < s.size() && s[i] >= '0' && s[i] <= '9');
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool read_char(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}


// Fills `k` and the name from one segment; returns why the segment gives no set (empty
// when it does).
std::string fill_set(const XmlTree& t, const XmlNode* seg, const XmlNode* name, std::string& name_out,
                     KeplerSet& k) {
  const XmlNode* data = xml_child(t, seg, "data");
  const XmlNode* me = xml_child(t, data, "meanElements");
  const XmlNode* tp = xml_child(t, data, "tleParameters");
  static constexpr std::string_view kMean[] = {"EPOCH", "MEAN_MOTION", "ECCENTRICITY", "INCLINATION",
                                               "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY"};
  static constexpr std::string_view kTle[] = {"MEAN_MOTION_DOT", "MEAN_MOTION_DDOT", "BSTAR"};
  const XmlNode* mean[std::size(kMean)];
  const XmlNode* tle[std::size(kTle)];
  std::string missing;
  auto need = [&](const XmlNode* parent, std::string_view field, const XmlNode*& out) {
    out = xml_child(t, parent, field);
    if (!out) missing += (missing.empty() ? "" : ", ") + std::string(field);
  };
  if (!name) missing = "OBJECT_NAME";
  if (!data) need(seg, "data", data);
  else if (!me) need(data, "meanElements", me);
  if (data && !tp) need(data, "tleParameters", tp);
  for (std::size_t i = 0; i < std::size(kMean); ++i) {
    mean[i] = nullptr;
    if (me) need(me, kMean[i], mean[i]);
  }
  for (std::size_t i = 0; i < std::size(kTle); ++i) {
    tle[i] = nullptr;
    if (tp) need(tp, kTle[i], tle[i]);
  }
  if (!missing.empty()) return "no " + missing;

  const std::string epoch_text = t.value(*mean[0]);
  const OmmEpoch e = parse_omm_epoch(epoch_text);
  if (!e.valid)
    return "EPOCH '" + cut_to_capacity(epoch_text, kLineCap) + "' is not a date and time (YYYY-MM-DDTHH:MM:SS)";

  auto num = [&t](const XmlNode* n) { return text_to_double(t.value(*n)); };
  k = KeplerSet{};
  k.epoch_year = e.year;
  store_read(k.epoch_day, k.epoch_day_read, e.day);
  store_read(k.mean_motion, k.mean_motion_read, num(mean[1]));
  store_read(k.ecc, k.ecc_read, num(mean[2]));
  store_read(k.incl_deg, k.incl_deg_read, num(mean[3]));
  store_read(k.raan_deg, k.raan_deg_read, num(mean[4]));
  store_read(k.argp_deg, k.argp_deg_read, num(mean[5]));
  store_read(k.mean_anom_deg, k.mean_anom_deg_read, num(mean[6]));
  store_read(k.ndot2, k.ndot2_read, num(tle[0]));
  store_read(k.nddot6, k.nddot6_read, num(tle[1]));
  store_read(k.bstar, k.bstar_read, num(tle[2]));
  k.valid = true;
  // "&#10;" decodes to a line break: names keep no control character.
  name_out = clean_name(t.value(*name), kOmmNameMax);
  return {};
}

}  // namespace

std::string XmlTree::value(const XmlNode& n) const {
  return decode_xml_entities(std::string_view(text).substr(n.value_off, n.value_len));
}

XmlTree xml_parse_text(std::string text, UiSink* messages) { return Parser(std::move(text), messages).run(); }

XmlTree xml_parse(std::FILE* f, UiSink* messages) {
  std::string text;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) text.reserve(static_cast<std::size_t>(size));
  }
  std::rewind(f);
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  return xml_parse_text(std::move(text), messages);
}

const XmlNode* xml_find(const XmlTree& t, const XmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  const std::size_t first = static_cast<std::size_t>(node - t.nodes.data());
  // Document order is index order: the node's following siblings and all their
  // descendants end where its parent's subtree ends.
  const std::size_t limit = node->parent >= 0 ? static_cast<std::size_t>(t.at(node->parent)->end) : t.nodes.size();
  for (std::size_t i = first; i < limit; ++i)
    if (t.name(t.nodes[i]) == name) return &t.nodes[i];
  return nullptr;
}

const XmlNode* xml_child(const XmlTree& t, const XmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  for (const XmlNode* c = t.at(node->child); c; c = t.at(c->next))
    if (t.name(*c) == name) return c;
  return nullptr;
}

void xml_free(XmlTree& t) {
  t = XmlTree{};
}

OmmCursor omm_first(XmlTree tree) {
  OmmCursor c;
  c.tree = std::move(tree);
  c.cursor = c.tree.first();
  return c;
}

const XmlNode* XmlForwardFind::next_from(const XmlTree& t, const XmlNode* node) {
  if (!node) return nullptr;
  const std::size_t first = static_cast<std::size_t>(node - t.nodes.data());
  if (found == SIZE_MAX || found < first) {
    found = SIZE_MAX;
    for (std::size_t i = std::max(first, scanned); i < t.nodes.size(); ++i) {
      if (t.name(t.nodes[i]) == name) {
        found = i;
        break;
      }
    }
    scanned = found == SIZE_MAX ? t.nodes.size() : found;
  }
  // The same answer as xml_find: the match must lie before the end of the parent's
  // subtree.
  const std::size_t limit = node->parent >= 0 ? static_cast<std::size_t>(t.at(node->parent)->end) : t.nodes.size();
  return found < limit ? &t.nodes[found] : nullptr;
}

int omm_next(OmmCursor& c, std::string& name_out, KeplerSet& set_out) {
  while (!c.done) {
    const XmlNode* omm = xml_find(c.tree, c.cursor, "omm");
    if (!omm) break;
    c.cursor = c.tree.at(omm->next);
    ++c.omm_count;
    const XmlNode* seg = c.segment_find.next_from(c.tree, omm);
    if (!seg) break;
    if (seg != c.last_segment) {
      c.last_segment = seg;
      const XmlNode* name = c.name_find.next_from(c.tree, seg);
      const std::string why = fill_set(c.tree, seg, name, c.last_name, c.last_set);
      c.last_ok = why.empty();
      // A set left out of a file of many must not go unnoticed: it is said by name.
      if (!c.last_ok && c.messages) {
        const std::string who = name ? clean_name(c.tree.value(*name), kNameCap - 1)
                                     : "number " + std::to_string(c.omm_count) + " of the file";
        c.messages->diag("element set " + who + " left out: " + why + "\n");
      }
    }
    if (c.last_ok) {
      name_out = c.last_name;
      set_out = c.last_set;
      return 1;
    }
  }
  c.done = true;
  c.cursor = nullptr;
  xml_free(c.tree);
  return 0;
}

OmmEpoch parse_omm_epoch(std::string_view s) {
  // Fields that cannot be read keep the values of a zeroed calendar time.
  int year = 1900, mon = 1, mday = 0, hour = 0, min = 0, sec = 0;
  double frac = 0;
  std::size_t i = 0;
  // Some services write a blank between date and time instead of the 'T'.
  const bool whole = read_number(s, i, 0, 9999, 4, year) && read_char(s, i, '-') &&
                     read_number(s, i, 1, 12, 2, mon) && read_char(s, i, '-') &&
                     read_number(s, i, 1, 31, 2, mday) && (read_char(s, i, 'T') || read_char(s, i, ' ')) &&
                     read_number(s, i, 0, 23, 2, hour) && read_char(s, i, ':') &&
                     read_number(s, i, 0, 59, 2, min) && read_char(s, i, ':') && read_number(s, i, 0, 61, 2, sec);
  if (whole && i < s.size() && s[i] == '.') {
    // The fraction of the second: element services give microseconds, and a second
    // is seven kilometres along a low orbit.
    std::size_t j = i + 1;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    frac = text_to_double("0" + std::string(s.substr(i, j - i)));
  }
  int yday = mday;
  for (int m = 0; m < mon - 1; ++m) yday += month_length(m, year - 1900);
  OmmEpoch e;
  e.valid = whole;
  e.year = year - 1900;
  e.day = yday + hour / 24.0 + min / 1440.0 + (sec + frac) / 86400.0;
  return e;
}

}  // namespace tarvex

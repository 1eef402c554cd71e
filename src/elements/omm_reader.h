// The OMM XML reader: a small XML reader that turns a whole file into a tree of named
// elements with text values, and the mapping that walks the tree and delivers one
// element set per "omm" element. The tree is flat (nodes in document order, linked by
// index), so neither parsing nor searching nor freeing recurses, however deep the
// nesting of a hostile file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/records.h"
#include "platform/ui_sink.h"

namespace tarvex {

// Names and values are kept up to this many characters; the rest is cut.
inline constexpr std::size_t kXmlTextMax = 5000;
// OMM object names are kept up to this many characters.
inline constexpr std::size_t kOmmNameMax = 19;

// Names and values are kept as spans of the document text, so a node costs a few words
// and no allocation of its own.
struct XmlNode {
  std::int32_t prev = -1;    // previous sibling (index into XmlTree::nodes, -1 none)
  std::int32_t next = -1;    // next sibling
  std::int32_t child = -1;   // first child element
  std::int32_t parent = -1;
  std::int32_t end = 0;      // one past the last descendant: the subtree is [self, end)
  std::uint32_t name_off = 0, name_len = 0;    // without attributes
  std::uint32_t value_off = 0, value_len = 0;  // text of an element without child elements
};

struct XmlTree {
  std::string text;            // the document
  std::vector<XmlNode> nodes;  // document order; nodes[0] is the first top-level node
  int mismatches = 0;          // closing tags that did not match their element

  bool empty() const { return nodes.empty(); }
  const XmlNode* first() const { return nodes.empty() ? nullptr : &nodes.front(); }
  const XmlNode* at(std::int32_t i) const { return i < 0 ? nullptr : &nodes[static_cast<std::size_t>(i)]; }
  std::string_view name(const XmlNode& n) const { return std::string_view(text).substr(n.name_off, n.name_len); }
  // The value with the predefined entities ("&amp;" ...) decoded.
  std::string value(const XmlNode& n) const;
};

// Reads the whole of `f` from its start. Each mismatched closing tag writes
// "XML PARSE ERROR: <found>, expected <expected>" to `messages` as standard-output
// text (none when null).
XmlTree xml_parse(std::FILE* f, UiSink* messages = nullptr);
XmlTree xml_parse_text(std::string text, UiSink* messages = nullptr);

// The first node in document order named `name` among `node`, its descendants and its
// following siblings with theirs; null when absent.
const XmlNode* xml_find(const XmlTree& t, const XmlNode* node, std::string_view name);
// The first direct child of `node` named `name`.
const XmlNode* xml_child(const XmlTree& t, const XmlNode* node, std::string_view name);
void xml_free(XmlTree& t);

// The first node named `name` at or after a position, for positions that only grow:
// the scan never goes back, so a run of queries costs one pass over the tree.
struct XmlForwardFind {
  std::string_view name;
  std::size_t scanned = 0;           // nodes before this index hold no match after `found`
  std::size_t found = SIZE_MAX;      // index of the last match found, SIZE_MAX none

  const XmlNode* next_from(const XmlTree& t, const XmlNode* node);
};

// Iterator over the "omm" elements of a tree. The searches from each "omm" move forward
// only, and a segment that several "omm" elements lead to is mapped once, so a hostile
// file cannot make the walk quadratic.
struct OmmCursor {
  XmlTree tree;
  const XmlNode* cursor = nullptr;
  bool done = false;
  XmlForwardFind segment_find{"segment"};
  XmlForwardFind name_find{"OBJECT_NAME"};
  const XmlNode* last_segment = nullptr;
  bool last_ok = false;
  std::string last_name;
  KeplerSet last_set;
  long omm_count = 0;             // "omm" elements met so far
  // Sets left out (a required element missing, an epoch that is no date) are said
  // here by name (none when null).
  UiSink* messages = nullptr;
};

OmmCursor omm_first(XmlTree tree);
// 1 with the next complete set and its name, 0 at the end (the tree is then freed).
int omm_next(OmmCursor& c, std::string& name_out, KeplerSet& set_out);

// Day of the year (1 January = 1.0) with the time of day, and the year since 1900, of
// an OMM epoch "YYYY-MM-DDTHH:MM:SS[.ffffff]" (a blank for the 'T' is taken too).
// `valid` is false when the text holds no whole date and time: such an epoch
// must not be used.
struct OmmEpoch {
  bool valid = false;
  std::int32_t year = 0;  // years since 1900
  double day = 0;
};
OmmEpoch parse_omm_epoch(std::string_view text);

}  // namespace tarvex

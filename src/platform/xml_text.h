// Text of an XML document as a reader wants it: the five predefined entities and
// character references decoded. Shared by the element-file and places readers.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and character references ("&#65;",
// "&#x41;", which some services write for any character outside plain ASCII) decoded
// to UTF-8; anything else that starts with '&', and a reference to no character
// (0, a surrogate, beyond U+10FFFF, more than eight digits), stays as written.
std::string decode_xml_entities(std::string_view s);

}  // namespace tarvex

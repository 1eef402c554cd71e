// A text held in an anonymous temporary file, for the readers that take a FILE*.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "orbit/records.h"

namespace tarvex::testing {

inline std::unique_ptr<std::FILE, FileCloser> mem_file(std::string_view text) {
  std::unique_ptr<std::FILE, FileCloser> f(std::tmpfile());
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f.get());
    std::rewind(f.get());
  }
  return f;
}

}  // namespace tarvex::testing

// A message sink that keeps what it is given, for tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/message_sink.h"

namespace tarvex::test {

class RecordingSink final : public MessageSink {
 public:
  void show(std::string_view title, std::string_view text) override {
    shown.emplace_back(std::string(title), std::string(text));
  }
  void diag(std::string_view text) override { diags += text; }

  std::vector<std::pair<std::string, std::string>> shown;
  std::string diags;  // everything written to "stderr", concatenated
};

}  // namespace tarvex::test

#include "elements/download.h"

#include "platform/spawn.h"

namespace tarvex {

int probe_downloader() {
  if (run_quiet({"curl", "--version"}) == 0) return DL_CURL;
  if (run_quiet({"wget", "-q", "--version"}) == 0) return DL_WGET;
  return DL_NONE;
}

}  // namespace tarvex

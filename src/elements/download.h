// Element-file download: which external downloader this machine has.
#pragma once

#include <cstdint>

namespace tarvex {

// Which downloader answered the probe at start-up.
enum DownloadTool : std::int32_t { DL_NONE = 0, DL_CURL = 1, DL_WGET = 2 };

// DL_CURL when "curl --version" runs, else DL_WGET when "wget -q --version" runs, else
// DL_NONE. Both run without a shell, their output discarded.
int probe_downloader();

}  // namespace tarvex

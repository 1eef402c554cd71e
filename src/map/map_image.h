// The world-map image behind every drawing: an equirectangular picture (full width
// -180..180 degrees, full height +90..-90) in GIF, read by our own row-by-row decoder,
// or JPEG, read through libjpeg. render_background paints it into the canvas for a
// view, scaling by nearest neighbour. Map files are the user's: every size and code
// read from them is checked, and a damaged file leaves the canvas black.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "map/map_view.h"
#include "platform/ui_sink.h"
#include "raster/rgbdraw.h"

namespace tarvex {

inline constexpr int kMapFileUnknown = 0;
inline constexpr int kMapFileGif = 3;
inline constexpr int kMapFileJpeg = 4;

// 3 for a file starting with "GIF", 4 for one starting FF D8 FF E0 (JPEG with JFIF
// marker), 0 for anything else or a file that cannot be read.
int map_file_type(const std::string& path);
int map_file_type(std::FILE* f);  // reads from the current position

// Open codes of the GIF decoder.
inline constexpr int kGifShortHeader = 1;
inline constexpr int kGifShortDescriptor = 2;
inline constexpr int kGifNoCodeSize = 3;
inline constexpr int kGifBadCodeSize = 4;
inline constexpr int kGifTrailer = 5;
inline constexpr int kGifUnexpected = 6;
inline constexpr int kGifEnd = 7;

// Decodes the first image of a GIF one row at a time, in file order (an interlaced
// image comes out in its stored band order). Rows are asked for in increasing order;
// decoding never goes further than the row asked for.
class GifDecoder {
 public:
  static constexpr int kTableSize = 4096;
  static constexpr int kPaletteSize = 4096;

  GifDecoder();

  // Rewinds `f` and reads up to the first image: 0, or one of the codes above. Code 6
  // tells the sink "Unexpected char: %c  %d\n". `f` must stay open while rows are read.
  int open(std::FILE* f, UiSink& sink);

  int width() const { return width_; }
  int height() const { return height_; }
  // Decodes the rows after the last one decoded up to `row` into line().
  void decode_row(int row);
  // Palette indices of the last decoded row, width() of them.
  const std::vector<std::uint16_t>& line() const { return line_; }
  int last_row() const { return last_row_; }

  // The colour tables read (the screen's, then the image's over it from entry 0).
  const std::array<int, kPaletteSize>& red() const { return red_; }
  const std::array<int, kPaletteSize>& green() const { return green_; }
  const std::array<int, kPaletteSize>& blue() const { return blue_; }
  int palette_count() const { return palette_count_; }

 private:
  int read_palette(int count);
  int next_byte();
  int read_code(int bits);
  int decode_line();
  void push(std::uint8_t v);

  std::FILE* f_ = nullptr;
  int width_ = 0, height_ = 0;
  int min_code_size_ = 0;
  int code_size_ = 0;
  int clear_code_ = 0, end_code_ = 0, first_free_ = 0;
  int top_slot_ = 0, next_slot_ = 0;
  int old_code_ = 0, first_pixel_ = 0;
  bool first_call_ = true;
  int cont_state_ = 1;
  int last_row_ = -1;

  // Bit reader
  std::array<std::uint8_t, 256> block_{};
  int block_pos_ = 0;
  int block_left_ = 0;
  int bits_left_ = 0;
  int cur_byte_ = 0;

  std::array<std::uint8_t, kTableSize> stack_{};
  int sp_ = 0;
  std::array<std::uint8_t, kTableSize> suffix_{};
  std::array<std::uint16_t, kTableSize> prefix_{};
  std::vector<std::uint16_t> line_;

  std::array<int, kPaletteSize> red_{}, green_{}, blue_{};
  int palette_count_ = 0;
};

// A decoded JPEG: 3 bytes (red, green, blue) per pixel, rows top to bottom.
struct JpegImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Bounds on what one map image may cost. A header may declare up to 65500 x 65500
// pixels in a few bytes; a map larger than these is refused rather than allowed to take
// the machine's memory or minutes of decoding. The pixel bound holds for GIF maps too.
struct JpegLimits {
  std::uint64_t max_pixels = 1ull << 27;             // 134 megapixels (8192 x 16384)
  std::uint64_t max_library_memory = 512ull << 20;  // libjpeg's own work memory
};

// Rewinds `f` and decodes the whole image. False, with `out` empty, when libjpeg
// rejects it (its message goes to the sink's diagnostics), when it is not 3-component,
// or when it exceeds `limits`.
bool read_jpeg(std::FILE* f, JpegImage& out, UiSink& sink, const JpegLimits& limits = {});

// What render_background did.
enum class MapRenderResult {
  Drawn,      // every visible row is drawn
  NoCanvas,   // the canvas has no buffer: nothing done
  NoFile,     // the file cannot be opened: the canvas keeps what it showed
  Failed,     // unknown type or a damaged image: the canvas is black
  Stopped,    // before_row said stop: the rows drawn so far stay
};

struct MapRenderHooks {
  // Before each visible row: lets the toolkit run one event; false stops the rendering
  // (a newer one was requested meanwhile).
  std::function<bool()> before_row;
  // After each visible row, with its canvas row: shows it on screen.
  std::function<void(int)> row_drawn;
  JpegLimits jpeg_limits;
};

// Paints the map file at `path` into `canvas` for `view`: black first, then every
// visible map row scaled by nearest neighbour. Messages ("Unknown filetype '%d' of
// %s\n", the GIF decoder's, libjpeg's) go to the sink. A path that is no regular file
// (a FIFO, a device) is not opened: NoFile, with a message. A GIF of more pixels than
// hooks.jpeg_limits.max_pixels is refused: Failed, with a message.
MapRenderResult render_background(const std::string& path, const MapView& view, RGBI& canvas, UiSink& sink,
                                  const MapRenderHooks& hooks = {});

}  // namespace tarvex

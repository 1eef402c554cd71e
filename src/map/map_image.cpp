// The map file's type, the GIF decoder and the rendering of the map into a canvas.
#include "map/map_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "orbit/records.h"
#include "platform/fs.h"
#include "platform/numbers.h"
#include "platform/strformat.h"

namespace tarvex {
namespace {

// Bits of a code: 12 at most in a GIF.
constexpr int kMaxCodeBits = 12;
// A string of the LZW table is followed at most this far: a damaged table may hold
// loops that a plain walk would never leave.
constexpr int kMaxChainSteps = 8000;
// A read past the image data gives this instead of a code.
constexpr int kReadError = -1;

constexpr int code_mask(int bits) { return (1 << bits) - 1; }

}  // namespace

int map_file_type(std::FILE* f) {
  if (!f) return kMapFileUnknown;
  unsigned char b[4] = {0, 0, 0, 0};
  if (std::fread(b, 1, 4, f) != 4) return kMapFileUnknown;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return kMapFileGif;
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0) return kMapFileJpeg;
  return kMapFileUnknown;
}

int map_file_type(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  return map_file_type(f.get());
}

GifDecoder::GifDecoder() = default;

int GifDecoder::read_palette(int count) {
  for (int i = 0; i < count; ++i) {
    unsigned char rgb[3];
    if (std::fread(rgb, 1, 3, f_) != 3) return i;  // a short table ends early
    red_[static_cast<std::size_t>(i)] = rgb[0];
    green_[static_cast<std::size_t>(i)] = rgb[1];
    blue_[static_cast<std::size_t>(i)] = rgb[2];
  }
  return count;
}

int GifDecoder::open(std::FILE* f, UiSink& sink) {
  f_ = f;
  width_ = height_ = 0;
  line_.clear();
  block_pos_ = block_left_ = bits_left_ = cur_byte_ = 0;
  sp_ = 0;
  cont_state_ = 1;
  last_row_ = -1;
  if (!f_) return kGifShortHeader;
  std::rewind(f_);

  unsigned char hdr[13];
  if (std::fread(hdr, 1, sizeof hdr, f_) != sizeof hdr) return kGifShortHeader;
  const unsigned packed = hdr[10];
  if (packed & 0x80) palette_count_ = read_palette(1 << ((packed & 7) + 1));

  for (;;) {
    const int c = std::fgetc(f_);
    if (c == EOF) return kGifEnd;
    if (c == ',') {
      unsigned char d[9];
      if (std::fread(d, 1, sizeof d, f_) != sizeof d) return kGifShortDescriptor;
      width_ = d[4] | (d[5] << 8);
      height_ = d[6] | (d[7] << 8);
      // The interlace flag (bit 6) is not used: rows come in file order.
      if (d[8] & 0x80) palette_count_ = read_palette(1 << ((d[8] & 7) + 1));
      const int size = std::fgetc(f_);
      if (size == EOF) return kGifNoCodeSize;
      if (size < 2 || size > 9) return kGifBadCodeSize;
      min_code_size_ = size;
      code_size_ = size + 1;
      clear_code_ = 1 << size;
      end_code_ = clear_code_ + 1;
      first_free_ = clear_code_ + 2;
      top_slot_ = 1 << code_size_;
      next_slot_ = first_free_;
      old_code_ = first_pixel_ = 0;
      prefix_.fill(0);
      suffix_.fill(0);
      first_call_ = true;
      line_.assign(static_cast<std::size_t>(width_), 0);
      return 0;
    }
    if (c == ';') return kGifTrailer;
    if (c == '!') {
      // Label, then data sub-blocks up to the empty one.
      if (std::fgetc(f_) == EOF) continue;
      for (;;) {
        const int n = std::fgetc(f_);
        if (n == EOF || n == 0) break;
        if (std::fseek(f_, n, SEEK_CUR) != 0) break;
      }
      continue;
    }
    sink.console(strprintf("Unexpected char: %c  %d\n", c, c));
    return kGifUnexpected;
  }
}

// The next byte of the image data, crossing sub-blocks; kReadError once the file ends
// where a sub-block count should be.
int GifDecoder::next_byte() {
  if (block_left_ <= 0) {
    const int n = std::fgetc(f_);
    if (n == EOF) return kReadError;
    const std::size_t got = std::fread(block_.data(), 1, static_cast<std::size_t>(n), f_);
    // A sub-block cut short by the end of the file reads as zeros.
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.end(), std::uint8_t{0});
    block_pos_ = 0;
    block_left_ = n;
    if (n == 0) return 0;  // an early terminator block: meaningless codes, kept in bounds
  }
  --block_left_;
  return block_[static_cast<std::size_t>(block_pos_++)];
}

int GifDecoder::read_code(int bits) {
  if (bits_left_ == 0) {
    const int b = next_byte();
    if (b < 0) return kReadError;
    cur_byte_ = b;
    bits_left_ = 8;
  }
  int value = cur_byte_ >> (8 - bits_left_);
  while (bits > bits_left_) {
    const int b = next_byte();
    if (b < 0) {
      bits_left_ = 0;  // the bits collected so far belong to no code
      return kReadError;
    }
    cur_byte_ = b;
    value |= b << bits_left_;
    bits_left_ += 8;
  }
  bits_left_ -= bits;
  return value & code_mask(bits);
}

void GifDecoder::push(std::uint8_t v) {
  if (sp_ < kTableSize) stack_[static_cast<std::size_t>(sp_++)] = v;
}

// Fills the line with the next width() pixels; returns how many are still missing (0
// when the row is complete, also after a read error).
int GifDecoder::decode_line() {
  if (first_call_) {
    sp_ = 0;
    cont_state_ = 1;
    first_call_ = false;
  }
  int left = width_;
  std::size_t pos = 0;
  if (left == 0) return 0;
  if (cont_state_ == 2) {
    while (sp_ > 0) {
      line_[pos++] = stack_[static_cast<std::size_t>(--sp_)];
      if (--left == 0) return 0;
    }
  }
  for (;;) {
    int c = read_code(code_size_);
    if (c == end_code_) break;
    if (c < 0) return 0;
    if (c == clear_code_) {
      code_size_ = min_code_size_ + 1;
      next_slot_ = first_free_;
      top_slot_ = 1 << code_size_;
      do {
        c = read_code(code_size_);
      } while (c == clear_code_);
      if (c == end_code_) break;
      if (c < 0) return 0;
      if (c >= next_slot_) c = 0;
      old_code_ = first_pixel_ = c;
      line_[pos++] = static_cast<std::uint16_t>(c);
      if (--left == 0) return 0;
      continue;
    }
    int code = c;
    if (code >= next_slot_) {
      // Not yet in the table: the previous string plus its own first pixel.
      code = old_code_;
      push(static_cast<std::uint8_t>(first_pixel_));
    }
    // One place is kept for the string's first pixel; a chain longer than the stack
    // can only come from a damaged table and is cut there.
    for (int steps = 0; code >= first_free_ && steps < kMaxChainSteps && sp_ < kTableSize - 1; ++steps) {
      push(suffix_[static_cast<std::size_t>(code)]);
      const int up = prefix_[static_cast<std::size_t>(code)];
      if (up == code) break;
      code = up;
    }
    push(static_cast<std::uint8_t>(code));
    if (next_slot_ < top_slot_) {
      first_pixel_ = code;
      suffix_[static_cast<std::size_t>(next_slot_)] = static_cast<std::uint8_t>(code);
      prefix_[static_cast<std::size_t>(next_slot_)] = static_cast<std::uint16_t>(old_code_);
      ++next_slot_;
      old_code_ = c;
    }
    if (next_slot_ >= top_slot_ && code_size_ < kMaxCodeBits) {
      top_slot_ <<= 1;
      ++code_size_;
    }
    while (sp_ > 0) {
      line_[pos++] = stack_[static_cast<std::size_t>(--sp_)];
      if (--left == 0) {
        if (sp_ > 0) cont_state_ = 2;
        return 0;
      }
    }
  }
  return left;
}

void GifDecoder::decode_row(int row) {
  if (!f_ || width_ == 0) return;
  row = std::min(row, height_ - 1);
  for (int r = last_row_ + 1; r <= row; ++r) decode_line();
  if (row > last_row_) last_row_ = row;
}

MapRenderResult render_background(const std::string& path, const MapView& view, RGBI& canvas, UiSink& sink,
                                  const MapRenderHooks& hooks) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.rgbbuf.empty()) return MapRenderResult::NoCanvas;
  int err = 0;
  std::unique_ptr<std::FILE, FileCloser> f(open_regular_file(path, err));
  if (!f) {
    // A FIFO would hold the program until someone writes to it, a device feed it forever.
    if (err == EINVAL) sink.diag("map file " + path + " is not a regular file; not read\n");
    return MapRenderResult::NoFile;
  }
  const int type = map_file_type(f.get());
  std::fill(canvas.rgbbuf.begin(), canvas.rgbbuf.end(), std::uint8_t{0});

  std::unique_ptr<GifDecoder> gif;
  JpegImage jpeg;
  int img_w = 0, img_h = 0;
  if (type == kMapFileGif) {
    gif = std::make_unique<GifDecoder>();
    if (gif->open(f.get(), sink) != 0) return MapRenderResult::Failed;
    img_w = gif->width();
    img_h = gif->height();
    // A few bytes of GIF can declare 65535 x 65535 pixels of one colour, which take
    // minutes to decode row by row: the same bound as for a JPEG.
    const auto pixels = static_cast<std::uint64_t>(img_w) * static_cast<std::uint64_t>(img_h);
    if (pixels > hooks.jpeg_limits.max_pixels) {
      sink.diag(strprintf("GIF map of %d x %d pixels is too large (at most %llu pixels)\n", img_w, img_h,
                          static_cast<unsigned long long>(hooks.jpeg_limits.max_pixels)));
      return MapRenderResult::Failed;
    }
  } else if (type == kMapFileJpeg) {
    if (!read_jpeg(f.get(), jpeg, sink, hooks.jpeg_limits)) return MapRenderResult::Failed;
    img_w = jpeg.width;
    img_h = jpeg.height;
  } else {
    sink.console(strprintf("Unknown filetype '%d' of %s\n", type, path.c_str()));
    return MapRenderResult::Failed;
  }
  // An image of no pixels has nothing to sample.
  if (img_w <= 0 || img_h <= 0) return MapRenderResult::Failed;

  const double sy = static_cast<double>(view.ppl) * view.zoom_y;
  const double sx = static_cast<double>(view.ppl) * view.zoom_x;
  const long long top = trunc_to<int>(-view.origin_y * sy);
  const long long map_h = trunc_to<int>((180 - view.origin_y) * sy) - top;
  const long long left = trunc_to<int>(-view.origin_x * sx);
  const long long map_w = trunc_to<int>((360 - view.origin_x) * sx) - left;
  if (map_h <= 0 || map_w <= 0) return MapRenderResult::Drawn;

  // Source column of every visible canvas column, -1 where the map does not reach.
  const long long x0 = std::max(0LL, left);
  const long long x1 = std::min<long long>(canvas.width, left + map_w);
  std::vector<int> src_col(static_cast<std::size_t>(canvas.width), -1);
  for (long long x = x0; x < x1; ++x)
    src_col[static_cast<std::size_t>(x)] = static_cast<int>(img_w * (x - left) / map_w);

  const long long s0 = std::max(0LL, -top);
  const long long s1 = std::min<long long>(map_h, canvas.height - top);
  long long last_src = -1;
  for (long long s = s0; s < s1; ++s) {
    if (hooks.before_row && !hooks.before_row()) return MapRenderResult::Stopped;
    const long long y = top + s;
    const long long src = img_h * s / map_h;
    if (src != last_src && gif) gif->decode_row(static_cast<int>(src));
    last_src = src;
    std::uint8_t* row = canvas.rgbbuf.data() + 3 * y * canvas.width;
    if (gif) {
      const std::vector<std::uint16_t>& line = gif->line();
      for (long long x = x0; x < x1; ++x) {
        const int idx = std::min<int>(line[static_cast<std::size_t>(src_col[static_cast<std::size_t>(x)])], 255);
        std::uint8_t* p = row + 3 * x;
        p[0] = static_cast<std::uint8_t>(gif->red()[static_cast<std::size_t>(idx)]);
        p[1] = static_cast<std::uint8_t>(gif->green()[static_cast<std::size_t>(idx)]);
        p[2] = static_cast<std::uint8_t>(gif->blue()[static_cast<std::size_t>(idx)]);
      }
    } else {
      const std::uint8_t* srow = jpeg.rgb.data() + 3 * src * img_w;
      for (long long x = x0; x < x1; ++x) std::memcpy(row + 3 * x, srow + 3 * src_col[static_cast<std::size_t>(x)], 3);
    }
    if (hooks.row_drawn) hooks.row_drawn(static_cast<int>(y));
  }
  return MapRenderResult::Drawn;
}

}  // namespace tarvex

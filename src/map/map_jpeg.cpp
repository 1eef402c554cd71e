// The JPEG map through libjpeg. libjpeg reports a fatal error by calling its error
// exit, which must not return; ours jumps back to read_jpeg, which then releases the
// decompressor. Only C objects live in the frame between the jump's two ends, and
// the image buffer belongs to the caller, so nothing is skipped that needs a
// destructor.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include "map/map_image.h"
#include "platform/strformat.h"

namespace tarvex {
namespace {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is ours too
  std::jmp_buf jump;
  UiSink* sink;
};

// libjpeg's texts go where every diagnostic goes, never straight to a stream.
void output_message(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  err->sink->diag(strprintf("%s\n", text));
}

[[noreturn]] void error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(err->jump, 1);
}

// The part that may jump. Returns false on any failure; `cinfo` is destroyed by the
// caller either way.
bool decode(jpeg_decompress_struct* cinfo, JpegErrorManager* jerr, std::FILE* f, JpegImage* out,
            const JpegLimits* limits) {
  if (setjmp(jerr->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = static_cast<long>(limits->max_library_memory);
  jpeg_stdio_src(cinfo, f);
  jpeg_read_header(cinfo, TRUE);
  const std::uint64_t declared = std::uint64_t{cinfo->image_width} * cinfo->image_height;
  if (declared > limits->max_pixels) {
    jerr->sink->diag(strprintf("JPEG map of %u x %u pixels is too large (at most %llu pixels)\n",
                               cinfo->image_width, cinfo->image_height,
                               static_cast<unsigned long long>(limits->max_pixels)));
    return false;
  }
  jpeg_start_decompress(cinfo);
  const std::size_t row_len = std::size_t{cinfo->output_width} * static_cast<std::size_t>(cinfo->output_components);
  if (cinfo->output_components != 3) {
    jerr->sink->diag(strprintf("JPEG map with %d colour components: only RGB images are shown\n",
                               cinfo->output_components));
    return false;
  }
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(row_len), 1);
  try {
    out->rgb.resize(row_len * cinfo->output_height);
  } catch (const std::bad_alloc&) {
    jerr->sink->diag("JPEG map: out of memory\n");
    return false;
  }
  out->width = static_cast<int>(row_len / 3);
  out->height = static_cast<int>(cinfo->output_height);
  while (cinfo->output_scanline < cinfo->output_height) {
    const std::size_t y = cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, row, 1) != 1) break;  // suspension cannot happen with a file source
    std::copy(row[0], row[0] + row_len, out->rgb.begin() + static_cast<std::ptrdiff_t>(y * row_len));
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool read_jpeg(std::FILE* f, JpegImage& out, UiSink& sink, const JpegLimits& limits) {
  out = JpegImage{};
  if (!f) return false;
  std::rewind(f);
  jpeg_decompress_struct cinfo{};
  JpegErrorManager jerr{};
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = error_exit;
  jerr.pub.output_message = output_message;
  jerr.sink = &sink;
  const bool ok = decode(&cinfo, &jerr, f, &out, &limits);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) out = JpegImage{};
  return ok;
}

}  // namespace tarvex

// The map image: GIF decoding checked pixel for pixel against ImageMagick on images
// made by ImageMagick's and giflib's encoders (tests/map/make_map_fixtures.sh), the
// JPEG path, and the rendering into a canvas for a view.
#include "map/map_image.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/records.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string fixture(const std::string& name) { return std::string(TARVEX_TEST_DATA) + "/map/" + name; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Ppm {
  int width = 0, height = 0;
  std::string rgb;
};

// A binary PPM as ImageMagick writes it ("P6\n<w> <h>\n255\n" and the pixels).
Ppm read_ppm(const std::string& path) {
  const std::string data = slurp(path);
  Ppm p;
  int maxval = 0, used = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 || maxval != 255)
    return {};
  p.rgb = data.substr(static_cast<std::size_t>(used) + 1);
  if (p.rgb.size() != 3u * p.width * p.height) return {};
  return p;
}

// Display row of the r-th row stored in an interlaced GIF of `height` rows.
int interlaced_display_row(int r, int height) {
  for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
    const int n = (height - start + step - 1) / step;
    if (r < n) return start + r * step;
    r -= n;
  }
  return -1;
}

RGBI canvas(int w, int h) {
  RGBI c;
  c.renew(w, h);
  return c;
}

std::array<int, 3> pixel(const RGBI& c, int x, int y) {
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * c.width + x);
  return {c.rgbbuf[i], c.rgbbuf[i + 1], c.rgbbuf[i + 2]};
}

bool all_black(const RGBI& c) {
  for (auto b : c.rgbbuf)
    if (b) return false;
  return true;
}

TEST(MapFileType, ByTheFirstFourBytes) {
  test::Sandbox box;
  const std::string jpeg = slurp(fixture("jpeg_36x18.jpg"));
  std::string exif = jpeg;
  exif[3] = static_cast<char>(0xE1);
  const struct {
    std::string content;
    int type;
  } cases[] = {{"GIF89a....", kMapFileGif}, {"GIF", 0}, {jpeg, kMapFileJpeg}, {exif, 0}, {"\x89PNG\r\n", 0}, {"", 0}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = box.write("f" + std::to_string(i++), c.content);
    EXPECT_EQ(map_file_type(path), c.type) << i;
  }
  EXPECT_EQ(map_file_type(box.path("missing")), 0);
}

TEST(GifDecoder, AgreesWithImageMagickPixelForPixel) {
  const struct {
    const char* name;
    bool interlaced;
  } cases[] = {
      {"im_pal2_13x7", false},          {"im_pal4_37x11", false},
      {"im_pal16_61x29", false},        {"im_pal256_157x101", false},  // fills the 12-bit table
      {"im_interlaced_45x37", true},    {"gb_gce_first_23x9", false},
      {"gb_local_table_31x17", false},  {"gb_interlaced_local_19x21", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ppm ref = read_ppm(fixture(std::string(c.name) + ".ppm"));
    ASSERT_GT(ref.width, 0);
    FilePtr f(std::fopen(fixture(std::string(c.name) + ".gif").c_str(), "rb"));
    ASSERT_TRUE(f);
    test::RecordingSink sink;
    GifDecoder d;
    ASSERT_EQ(d.open(f.get(), sink), 0);
    ASSERT_EQ(d.width(), ref.width);
    ASSERT_EQ(d.height(), ref.height);
    int wrong = 0;
    for (int r = 0; r < d.height(); ++r) {
      d.decode_row(r);
      const int shown = c.interlaced ? interlaced_display_row(r, d.height()) : r;
      for (int x = 0; x < d.width(); ++x) {
        const int idx = d.line()[static_cast<std::size_t>(x)];
        const auto* want = reinterpret_cast<const unsigned char*>(ref.rgb.data()) + 3 * (shown * ref.width + x);
        if (d.red()[idx] != want[0] || d.green()[idx] != want[1] || d.blue()[idx] != want[2]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(sink.console_text.empty());
  }
}

TEST(GifDecoder, HeaderFaultsGiveTheirCodes) {
  test::Sandbox box;
  const std::string good = slurp(fixture("gb_gce_first_23x9.gif"));  // 8-colour screen table
  const std::size_t image = 13 + 24 + 8;                               // after the control extension
  ASSERT_EQ(good[image], ',');
  const struct {
    std::string bytes;
    int code;
    const char* message;
  } cases[] = {
      {good.substr(0, 12), kGifShortHeader, ""},
      {good.substr(0, image + 5), kGifShortDescriptor, ""},
      {good.substr(0, image + 10), kGifNoCodeSize, ""},
      {slurp(fixture("bad_code_size_10.gif")), kGifBadCodeSize, ""},
      {good.substr(0, image) + ";", kGifTrailer, ""},
      {good.substr(0, image) + "Z", kGifUnexpected, "Unexpected char: Z  90\n"},
      {good.substr(0, image), kGifEnd, ""},
      // A colour table cut short is no error: the image is found after it.
      {good.substr(0, 13 + 5), kGifEnd, ""},
  };
  for (const auto& c : cases) {
    const std::string path = box.write("t.gif", c.bytes);
    FilePtr f(std::fopen(path.c_str(), "rb"));
    test::RecordingSink sink;
    GifDecoder d;
    EXPECT_EQ(d.open(f.get(), sink), c.code) << c.code;
    EXPECT_EQ(sink.console_text, c.message);
  }
}

// Damaged image data never reads or writes outside the decoder's tables and always
// ends: every row of the declared size is delivered.
TEST(GifDecoder, DamagedDataStaysInBoundsAndEnds) {
  const std::string good = slurp(fixture("im_pal256_157x101.gif"));
  test::Sandbox box;
  std::vector<std::string> damaged;
  for (std::size_t cut = 800; cut < good.size(); cut += 997) damaged.push_back(good.substr(0, cut));  // truncated
  std::string codes = good;                             // codes far beyond the table
  for (std::size_t i = good.size() / 4; i < good.size() - 1; i += 3) codes[i] = static_cast<char>(0xFF);
  damaged.push_back(codes);
  std::string zero_blocks = good;  // sub-block counts of zero in the middle
  for (std::size_t i = good.size() / 3; i < good.size() / 3 + 40; ++i) zero_blocks[i] = 0;
  damaged.push_back(zero_blocks);
  for (const std::string& bytes : damaged) {
    const std::string path = box.write("d.gif", bytes);
    FilePtr f(std::fopen(path.c_str(), "rb"));
    test::RecordingSink sink;
    GifDecoder d;
    ASSERT_EQ(d.open(f.get(), sink), 0);
    d.decode_row(d.height() - 1);
    EXPECT_EQ(d.last_row(), d.height() - 1);
    EXPECT_EQ(d.line().size(), static_cast<std::size_t>(d.width()));
  }
}

TEST(ReadJpeg, DecodesLikeImageMagickAndRefusesWhatItCannotShow) {
  const Ppm ref = read_ppm(fixture("jpeg_36x18.ppm"));
  FilePtr f(std::fopen(fixture("jpeg_36x18.jpg").c_str(), "rb"));
  test::RecordingSink sink;
  JpegImage img;
  ASSERT_TRUE(read_jpeg(f.get(), img, sink));
  ASSERT_EQ(img.width, ref.width);
  ASSERT_EQ(img.height, ref.height);
  int worst = 0;
  for (std::size_t i = 0; i < img.rgb.size(); ++i)
    worst = std::max(worst, std::abs(img.rgb[i] - static_cast<unsigned char>(ref.rgb[i])));
  EXPECT_LE(worst, 2) << "ImageMagick's decoding through the same library";

  // Grey: one component, refused with a word.
  FilePtr grey(std::fopen(fixture("jpeg_grey_36x18.jpg").c_str(), "rb"));
  EXPECT_FALSE(read_jpeg(grey.get(), img, sink));
  EXPECT_TRUE(img.rgb.empty());
  EXPECT_NE(sink.diags.find("only RGB"), std::string::npos);

  // A header declaring 60000 x 60000 pixels: refused before anything is allocated.
  test::Sandbox box;
  std::string huge = slurp(fixture("jpeg_36x18.jpg"));
  const std::size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (std::size_t k : {sof + 5, sof + 7}) {
    huge[k] = static_cast<char>(0xEA);
    huge[k + 1] = static_cast<char>(0x60);
  }
  const std::string path = box.write("huge.jpg", huge);
  FilePtr h(std::fopen(path.c_str(), "rb"));
  sink.diags.clear();
  EXPECT_FALSE(read_jpeg(h.get(), img, sink));
  EXPECT_NE(sink.diags.find("too large"), std::string::npos);

  // Garbage after the markers: libjpeg's own message, no crash.
  std::string broken = slurp(fixture("jpeg_36x18.jpg")).substr(0, 30) + std::string(200, '\x55');
  const std::string bpath = box.write("broken.jpg", broken);
  FilePtr b(std::fopen(bpath.c_str(), "rb"));
  sink.diags.clear();
  EXPECT_FALSE(read_jpeg(b.get(), img, sink));
  EXPECT_FALSE(sink.diags.empty());
}

// A 157 x 101 image stands for the world map; the rendering scales it by nearest
// neighbour into any view.
class RenderBackground : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePtr f(std::fopen(path_.c_str(), "rb"));
    test::RecordingSink sink;
    GifDecoder d;
    ASSERT_EQ(d.open(f.get(), sink), 0);
    w_ = d.width();
    h_ = d.height();
    for (int r = 0; r < h_; ++r) {
      d.decode_row(r);
      for (int x = 0; x < w_; ++x) {
        const int i = d.line()[static_cast<std::size_t>(x)];
        image_.push_back({d.red()[i], d.green()[i], d.blue()[i]});
      }
    }
  }
  std::array<int, 3> image(int x, int y) const { return image_[static_cast<std::size_t>(y * w_ + x)]; }

  std::string path_ = fixture("im_pal256_157x101.gif");
  int w_ = 0, h_ = 0;
  std::vector<std::array<int, 3>> image_;
  test::RecordingSink sink_;
};

TEST_F(RenderBackground, WholeWorldAtZoomOneSamplesEveryRowAndColumn) {
  MapView v;
  v.ppl = 2;
  RGBI c = canvas(720, 360);
  std::vector<int> rows;
  MapRenderHooks hooks;
  hooks.row_drawn = [&](int y) { rows.push_back(y); };
  ASSERT_EQ(render_background(path_, v, c, sink_, hooks), MapRenderResult::Drawn);
  ASSERT_EQ(rows.size(), 360u);
  for (int y = 0; y < 360; ++y) {
    ASSERT_EQ(rows[static_cast<std::size_t>(y)], y);
    for (int x = 0; x < 720; x += 7) ASSERT_EQ(pixel(c, x, y), image(w_ * x / 720, h_ * y / 360)) << x << "," << y;
  }
}

TEST_F(RenderBackground, ZoomedToTheLowerHalfShowsTheLowerRows) {
  RGBI c = canvas(360, 180);
  MapView v;
  v.ppl = 1;
  v.zoom_x = v.zoom_y = 2;
  ASSERT_EQ(render_background(path_, v, c, sink_), MapRenderResult::Drawn);  // upper half first
  EXPECT_EQ(pixel(c, 0, 0), image(0, 0));
  v.origin_x = 90;
  v.origin_y = 90;
  ASSERT_EQ(render_background(path_, v, c, sink_), MapRenderResult::Drawn);
  // Map row s = 180 + y of 360 gives source row h * s / 360; column 180 + x of 720.
  for (int y = 0; y < 180; y += 5)
    for (int x = 0; x < 360; x += 9)
      ASSERT_EQ(pixel(c, x, y), image(w_ * (180 + x) / 720, h_ * (180 + y) / 360)) << x << "," << y;
}

TEST_F(RenderBackground, StopsWhenANewerRenderingIsAsked) {
  MapView v;
  v.ppl = 1;
  RGBI c = canvas(360, 180);
  int rows = 0;
  MapRenderHooks hooks;
  hooks.before_row = [&] { return rows < 40; };
  hooks.row_drawn = [&](int) { ++rows; };
  EXPECT_EQ(render_background(path_, v, c, sink_, hooks), MapRenderResult::Stopped);
  EXPECT_EQ(rows, 40);
  EXPECT_EQ(pixel(c, 10, 39), image(w_ * 10 / 360, h_ * 39 / 180));
  EXPECT_EQ(pixel(c, 10, 100), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(RenderBackground, FaultsLeaveTheCanvasBlackOrAsItWas) {
  test::Sandbox box;
  MapView v;
  v.ppl = 0.5f;
  RGBI c = canvas(180, 90);
  const RgbColor white{0, 255, 255, 255};
  draw_rgbrect(&c, white, 0, 0, 180, 90, true);

  EXPECT_EQ(render_background(box.path("none.gif"), v, c, sink_), MapRenderResult::NoFile);
  EXPECT_EQ(pixel(c, 5, 5), (std::array<int, 3>{255, 255, 255})) << "an unreadable file leaves the canvas";

  const std::string exif_path = box.write("photo.jpg", std::string("\xFF\xD8\xFF\xE1", 4) + "Exif");
  EXPECT_EQ(render_background(exif_path, v, c, sink_), MapRenderResult::Failed);
  EXPECT_EQ(sink_.console_text, "Unknown filetype '0' of " + exif_path + "\n");
  EXPECT_TRUE(all_black(c));

  for (const std::string name : {"bad_code_size_10.gif", "jpeg_grey_36x18.jpg"}) {
    draw_rgbrect(&c, white, 0, 0, 180, 90, true);
    EXPECT_EQ(render_background(fixture(name), v, c, sink_), MapRenderResult::Failed) << name;
    EXPECT_TRUE(all_black(c)) << name;
  }

  // A truncated map draws what it has and ends.
  const std::string cut = box.write("cut.gif", slurp(path_).substr(0, 9000));
  EXPECT_EQ(render_background(cut, v, c, sink_), MapRenderResult::Drawn);

  RGBI none;
  EXPECT_EQ(render_background(path_, v, none, sink_), MapRenderResult::NoCanvas);
}

// A GIF declares its size in four bytes: one of more pixels than a JPEG may have is
// refused before a row is decoded, as a JPEG is (65535 x 65535 of one colour took
// seconds to draw).
TEST_F(RenderBackground, GifBeyondThePixelLimitIsRefused) {
  test::Sandbox box;
  MapView v;
  v.ppl = 0.5f;
  RGBI c = canvas(180, 90);
  // 65535 x 65535 in 35 bytes: two colours, one clear code and the end.
  const char kHuge[] = "GIF89a\xff\xff\xff\xff\x80\x00\x00" "\x00\x00\x00\xff\xff\xff"
                       ",\x00\x00\x00\x00\xff\xff\xff\xff\x00" "\x02\x02\x44\x01\x00;";
  const std::string huge(kHuge, sizeof kHuge - 1);
  EXPECT_EQ(render_background(box.write("huge.gif", huge), v, c, sink_), MapRenderResult::Failed);
  EXPECT_NE(sink_.diags.find("GIF map of 65535 x 65535 pixels is too large (at most 134217728 pixels)"),
            std::string::npos)
      << sink_.diags;
  EXPECT_TRUE(all_black(c));

  // The bound is the JPEG one, whatever it is set to: the fixture has w_ x h_ pixels.
  MapRenderHooks hooks;
  hooks.jpeg_limits.max_pixels = static_cast<std::uint64_t>(w_) * h_ - 1;
  EXPECT_EQ(render_background(path_, v, c, sink_, hooks), MapRenderResult::Failed);
  hooks.jpeg_limits.max_pixels += 1;
  EXPECT_EQ(render_background(path_, v, c, sink_, hooks), MapRenderResult::Drawn);
}

// Only a regular file is read: a FIFO would hold the program until someone writes to
// it, a device would feed it without end.
TEST_F(RenderBackground, SpecialFilesAreNotRead) {
  test::Sandbox box;
  MapView v;
  v.ppl = 0.5f;
  RGBI c = canvas(180, 90);
  const std::string fifo = box.path("map.gif");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), box.dir()}) {
    test::RecordingSink sink;
    EXPECT_EQ(render_background(path, v, c, sink), MapRenderResult::NoFile) << path;
    EXPECT_NE(sink.diags.find("is not a regular file"), std::string::npos) << path << ": " << sink.diags;
  }
}

TEST_F(RenderBackground, JpegMapFillsTheCanvas) {
  MapView v;
  v.ppl = 1;
  RGBI c = canvas(360, 180);
  ASSERT_EQ(render_background(fixture("jpeg_36x18.jpg"), v, c, sink_), MapRenderResult::Drawn);
  FilePtr f(std::fopen(fixture("jpeg_36x18.jpg").c_str(), "rb"));
  JpegImage img;
  ASSERT_TRUE(read_jpeg(f.get(), img, sink_));
  for (int y = 0; y < 180; y += 3)
    for (int x = 0; x < 360; x += 5) {
      const std::size_t s = 3 * static_cast<std::size_t>((y / 10) * 36 + x / 10);
      ASSERT_EQ(pixel(c, x, y), (std::array<int, 3>{img.rgb[s], img.rgb[s + 1], img.rgb[s + 2]}));
    }
}

}  // namespace
}  // namespace tarvex

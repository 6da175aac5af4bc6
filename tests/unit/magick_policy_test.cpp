// The program's own coder policy and resource limits, and the life of the library objects.
#include <gtest/gtest.h>
#include <wand/MagickWand.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/loader.h"
#include "magick/wand_image.h"
#include "support/image_factory.h"
#include "support/magick_cli.h"
#include "support/temp_dir.h"

namespace {

using magick::MagickError;
using magick::WandImage;

class PolicyTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }

  std::filesystem::path text_file(std::string_view name, std::string_view content) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  support::TempDir dir;
};

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void chunk(std::string& out, std::string_view type, std::string_view data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

// A valid PNG header claiming a width x height canvas, with a tiny (broken) pixel stream.
std::string huge_png(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  chunk(png, "IEND", "");
  return png;
}

TEST_F(PolicyTest, InstallIsIdempotent) {
  EXPECT_TRUE(magick::install_policy());
  EXPECT_TRUE(magick::install_policy());
}

TEST_F(PolicyTest, NonRasterContentNeverOpens) {
  const std::string svg =
      "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
      "height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n";
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"svg.png", svg},
      {"bare-svg.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"},
      {"mvg.png",
       "push graphic-context\nviewbox 0 0 10 10\nfill red\nrectangle 0,0 9,9\n"
       "pop graphic-context\n"},
      {"txt.png", "# ImageMagick pixel enumeration: 1,1,255,srgb\n0,0: (255,0,0)\n"},
      {"plain.png", "hello, this is text\n"},
      {"ps.png", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n"},
      {"pdf.jpg", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"},
      {"msl.webp", "<?xml version=\"1.0\"?><image><read filename=\"x.png\"/></image>"},
      {"svg.svg", svg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = text_file(c.name, c.content);
    EXPECT_THROW(WandImage::open(path), MagickError);
    EXPECT_THROW(magick::ping(path), MagickError);
    EXPECT_THROW(magick::load_full(path), MagickError);
  }
}

TEST_F(PolicyTest, RasterFormatsOpenWhateverTheirName) {
  const std::array<const char*, 6> formats = {"PNG", "JPEG", "WEBP", "GIF", "BMP", "TIFF"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    const auto path = dir / (std::string("as-") + format + ".png");
    support::write_solid(path, 7, 5, support::Pixel{250, 10, 10}, format);
    WandImage image = WandImage::open(path);
    EXPECT_EQ(image.width(), 7);
    EXPECT_EQ(image.height(), 5);
    EXPECT_GE(image.pixel(3, 2).red_int8(), 240);
    const std::string detected = magick::ping(path).format;
    EXPECT_EQ(detected, image.image_format());
  }
  // Icons carry no signature; their name tells the library what they are.
  support::write_solid(dir / "icon.ico", 16, 16, support::Pixel{1, 2, 3}, "ICO");
  EXPECT_EQ(WandImage::open(dir / "icon.ico").width(), 16);
  EXPECT_EQ(magick::load_full(dir / "icon.ico").width, 16);
}

TEST_F(PolicyTest, HugeClaimedCanvasFailsWithError) {
  // Beyond the width and height limits, and within them but beyond the area the pixel cache may
  // take: both end with an error at once instead of allocating.
  for (std::uint32_t side : {100000u, 25000u, 19000u}) {
    SCOPED_TRACE(side);
    const auto path = text_file("bomb.png", huge_png(side, side));
    EXPECT_THROW(WandImage::open(path), MagickError);
    EXPECT_THROW(magick::load_fitted(path, 100, 100), MagickError);
  }
}

TEST_F(PolicyTest, NamesAreNotCoderPrefixesOrIndirectReads) {
  support::write_solid(dir / "real.png", 3, 3, support::Pixel{0, 0, 255});
  text_file("list.txt", (dir / "real.png").string());
  // Relative names that the library would otherwise read as "coder:" or "@file".
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_THROW(WandImage::open("@list.txt"), MagickError);
  EXPECT_THROW(WandImage::open("png:real.png"), MagickError);
  std::filesystem::current_path(cwd);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool library_writes(std::string_view name) {
  magick::start();
  ExceptionInfo* exception = AcquireExceptionInfo();
  const MagickInfo* info = GetMagickInfo(std::string(name).c_str(), exception);
  DestroyExceptionInfo(exception);
  return info != nullptr && GetImageEncoder(info) != nullptr;
}

std::string save_error(WandImage& image, const std::filesystem::path& target) {
  try {
    image.save(target);
  } catch (const MagickError& error) {
    return error.what();
  }
  return "<saved>";
}

// What the policy grants a coder, asked of the library's own policy check: this is the
// program's decision, whatever a build's encoder makes of it.
bool policy_allows(std::string_view name, PolicyRights rights) {
  magick::require_policy();
  return IsRightsAuthorized(CoderPolicyDomain, rights, std::string(name).c_str()) != MagickFalse;
}

// The policy lets every listed format be written and none of them be read. Where the installed
// library has the encoder, a save is never refused by the policy: an encoder that fails in one
// build for reasons of its own may fail, but not with a policy error.
TEST_F(PolicyTest, EveryWriteOnlyFormatIsPermitted) {
  support::write_image(dir / "in.png", 16, 12, [](std::int64_t x, std::int64_t y) {
    return support::Pixel{static_cast<std::uint8_t>(x * 15), static_cast<std::uint8_t>(y * 20), 90};
  });
  const auto out = dir / "out";
  std::filesystem::create_directory(out);
  for (std::string_view name : magick::write_only_formats()) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(policy_allows(name, WritePolicyRights));
    EXPECT_FALSE(policy_allows(name, ReadPolicyRights));
    if (!library_writes(name)) continue;
    WandImage image = WandImage::open(dir / "in.png");
    // The single-channel raw formats of colour separation take only CMYK images.
    if (name.size() == 1 && std::string_view("CMYK").find(name) != std::string_view::npos) {
      ASSERT_NE(MagickTransformImageColorspace(image.handle(), CMYKColorspace), MagickFalse);
    }
    image.format(lower(name));
    try {
      image.save(out / ("picture." + lower(name)));
    } catch (const MagickError& error) {
      EXPECT_NE(error.severity(), std::optional<int>(PolicyError)) << error.what();
    }
  }
  for (std::string_view name : magick::read_formats()) {
    EXPECT_TRUE(policy_allows(name, ReadPolicyRights)) << name;
    EXPECT_TRUE(policy_allows(name, WritePolicyRights)) << name;
  }
}

// The formats a user is most likely to type are written as a file that the library reads back
// at the same size.
TEST_F(PolicyTest, CommonTypedFormatsAreWrittenAndReadBack) {
  // Every pixel its own colour, as in a photo: an image of 256 colours or fewer may be written
  // as a palette image, which some builds' PSD coder cannot read back.
  support::write_image(dir / "in.png", 24, 16, [](std::int64_t x, std::int64_t y) {
    return support::Pixel{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 15), 90};
  });
  for (const char* name : {"TGA", "PPM", "PNM", "PCX", "JP2", "TIFF", "BMP", "PSD", "MIFF"}) {
    SCOPED_TRACE(name);
    WandImage image = WandImage::open(dir / "in.png");
    image.format(lower(name));
    const auto target = dir / ("picture." + lower(name));
    EXPECT_EQ(save_error(image, target), "<saved>");
    // The system's identify, under the system's policy: the program's own refuses to read these.
    // Its first image, since PSD holds the picture once more as a layer.
    EXPECT_EQ(support::run_identify({"-format", "%w %h\n", target.string() + "[0]"}), "24 16\n");
  }
}

// Encoders that open a window, run another program, or write vector, page, text or script
// content, write into memory or more than one file are refused by the policy;
// nothing is left at the target. Names the library has no format for fail already when set.
TEST_F(PolicyTest, UnsafeFormatsAreRefused) {
  support::write_solid(dir / "in.png", 8, 6, support::Pixel{200, 30, 40});
  const char* refused[] = {"X",    "SVG",  "MSVG", "MVG",       "PS",   "EPS",       "EPT",
                           "PDF",  "AI",   "PCL",  "PICT",      "TXT",  "INFO",      "JSON",
                           "HTML", "UIL",  "H",    "INLINE",    "CIP",  "UBRL",      "SIXEL",
                           "MPC",  "MPR",  "NULL", "HISTOGRAM", "VID",  "THUMBNAIL", "EXIF",
                           "MP4",  "APNG", "MPEG", "PREVIEW",   "FITS", "FTS"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(policy_allows(name, WritePolicyRights));
    if (!library_writes(name)) continue;
    WandImage image = WandImage::open(dir / "in.png");
    image.format(lower(name));
    const auto target = dir / ("out." + lower(name));
    try {
      image.save(target);
      ADD_FAILURE() << "saved";
    } catch (const MagickError& error) {
      EXPECT_EQ(error.severity(), std::optional<int>(PolicyError)) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  for (const char* name : {"show", "print", "win"}) {
    WandImage image = WandImage::open(dir / "in.png");
    EXPECT_THROW(image.format(name), MagickError) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Formats that may be written are still never read, whatever the file is named.
TEST_F(PolicyTest, WriteOnlyFormatsAreNotRead) {
  support::write_solid(dir / "in.png", 8, 6, support::Pixel{20, 130, 40});
  for (const char* name : {"ppm", "jp2", "pcx", "miff", "psd"}) {
    SCOPED_TRACE(name);
    WandImage image = WandImage::open(dir / "in.png");
    image.format(name);
    const auto written = dir / (std::string("as-") + name);
    image.save(written);
    const auto renamed = dir / (std::string(name) + ".png");
    std::filesystem::copy_file(written, renamed);
    EXPECT_THROW(WandImage::open(written), MagickError);
    EXPECT_THROW(WandImage::open(renamed), MagickError);
    EXPECT_THROW(magick::ping(renamed), MagickError);
  }
}

// Records the order in which shutdown destroys registered objects.
std::vector<int>& destroyed() {
  static std::vector<int> order;
  return order;
}

TEST_F(PolicyTest, ShutdownDrainsRegistryInOrderAndRestarts) {
  static int a = 1, b = 2, c = 3;
  destroyed().clear();
  auto record = [](void* handle) { destroyed().push_back(*static_cast<int*>(handle)); };
  magick::registry::add(&b, record);
  magick::registry::add(&a, record);
  magick::registry::add(&c, record);
  WandImage image = WandImage::blank(2, 2);
  magick::registry::release(&a);
  magick::registry::release(&a);
  EXPECT_EQ(destroyed(), std::vector<int>{1});
  EXPECT_EQ(magick::live_objects(), 3u);
  magick::shutdown();
  EXPECT_EQ(destroyed(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(magick::live_objects(), 0u);
  EXPECT_EQ(IsMagickWandInstantiated(), MagickFalse);
  image.release();  // already destroyed by the shutdown: nothing happens
  // The library starts again for the next object, with the policy back in force.
  EXPECT_EQ(WandImage::blank(3, 1).width(), 3);
  EXPECT_THROW(WandImage::open(text_file("again.png", "push graphic-context\n")), MagickError);
}

}  // namespace

// Files a folder may hold that are not what their names say, are damaged, or are named to trip
// a script or a file name pattern: each goes through the scan and through "Save All". The program
// stays up, stops where its rules say, leaves no partial or temporary file and changes no source.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using support::App;
using support::Pixel;
using support::Reply;

Pixel noise(std::int64_t x, std::int64_t y) {
  const auto v = static_cast<std::uint32_t>((x * 7919 + y * 104729) * 2654435761u);
  return Pixel{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8)};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The encoded bytes of a 64 x 48 image in `format`.
std::string encoded(const char* format) {
  support::TempDir scratch;
  support::write_image(scratch / "image", 64, 48, noise, format);
  return support::file_bytes(scratch / "image");
}

// A file holding the first `keep` bytes of an encoded image; a negative `keep` drops that many
// bytes from the end.
std::function<void(const fs::path&)> truncated(const char* format, long keep) {
  return [=](const fs::path& path) {
    const std::string full = encoded(format);
    const long size = static_cast<long>(full.size());
    const long length = keep >= 0 ? keep : size + keep;
    ASSERT_LT(length, size);
    write_bytes(path, full.substr(0, static_cast<std::size_t>(length)));
  };
}

std::function<void(const fs::path&)> half(const char* format) {
  return [=](const fs::path& path) {
    const std::string full = encoded(format);
    write_bytes(path, full.substr(0, full.size() / 2));
  };
}

std::function<void(const fs::path&)> text(std::string bytes) {
  return [=](const fs::path& path) { write_bytes(path, bytes); };
}

std::function<void(const fs::path&)> image(const char* format) {
  return [=](const fs::path& path) { support::write_image(path, 20, 16, noise, format); };
}

// The CRC of a PNG chunk (over its type and data).
std::uint32_t png_crc(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(png_crc(type + data));
}

// A well-formed PNG header that claims a 100000 x 100000 RGB image, with a few bytes of data.
void claimed_giant(const fs::path& path) {
  const std::string ihdr = be32(100000) + be32(100000) + std::string("\x08\x02\x00\x00\x00", 5);
  // A zlib stream of one stored block holding three zero bytes.
  const std::string idat("\x78\x01\x01\x03\x00\xfc\xff\x00\x00\x00\x00\x03\x00\x01", 14);
  write_bytes(path, std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) +
                        png_chunk("IDAT", idat) + png_chunk("IEND", ""));
}

// A named pipe: a read of it waits for a writer that never comes.
void fifo(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// A Unix socket bound to the name and left behind, as a program that ended leaves it.
void unix_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  ASSERT_LT(name.size(), sizeof(address.sun_path)) << name;
  std::copy(name.begin(), name.end(), address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << path;
  close(fd);
}

// A folder outside every test's own, for what the links of the corpus point to.
const fs::path& link_targets() {
  static const support::TempDir folder;
  return folder.path();
}

// A symbolic link to an image of `format` that lies outside the scanned folder.
std::function<void(const fs::path&)> link_to_image(const char* format) {
  return [=](const fs::path& path) {
    const fs::path target = link_targets() / ("target of " + path.filename().string());
    support::write_image(target, 20, 16, noise, format);
    fs::create_symlink(target, path);
  };
}

struct BadFile {
  const char* label;  // the test's name
  std::string name;   // the entry's name in the folder
  std::function<void(const fs::path&)> make;
  bool listed;         // the scan reads its header and goes past it
  bool written;        // "Save All" opens and writes it
  std::string output;  // the name it is written under (with "Safe name" on)
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.label; }

bool valid_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int more = c < 0x80         ? 0
                     : (c >> 5) == 6  ? 1
                     : (c >> 4) == 14 ? 2
                     : (c >> 3) == 30 ? 3
                                      : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return false;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(more); ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

const BadFile kBadFiles[] = {
    {"ZeroBytes", "empty.png", text(""), false, false, ""},
    {"PngSignatureOnly", "cut.png", truncated("PNG", 8), false, false, ""},
    {"PngInsideHeader", "cut.png", truncated("PNG", 24), false, false, ""},
    // The library reads a PNG's header up to its first image data.
    {"PngHeaderOnly", "cut.png", truncated("PNG", 33), false, false, ""},
    {"PngHalf", "cut.png", half("PNG"), true, false, ""},
    {"JpegStartOnly", "cut.jpg", truncated("JPEG", 2), false, false, ""},
    {"JpegInsideTables", "cut.jpg", truncated("JPEG", 100), false, false, ""},
    {"JpegHalf", "cut.jpg", half("JPEG"), true, true, "cut_modificated.jpg"},
    {"JpegWithoutEnd", "cut.jpg", truncated("JPEG", -2), true, true, "cut_modificated.jpg"},
    {"WebpRiffOnly", "cut.webp", truncated("WEBP", 12), false, false, ""},
    // The header is read alone; the missing pixels fail the preview and the run.
    {"WebpHalf", "cut.webp", half("WEBP"), true, false, ""},
    {"JpegNamedPng", "photo.png", image("JPEG"), true, true, "photo_modificated.png"},
    {"SvgNamedPng", "drawing.png",
     text("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
          "height=\"20\"><rect width=\"20\" height=\"20\" fill=\"red\"/></svg>\n"),
     false, false, ""},
    {"MvgNamedPng", "drawing.png", text("viewbox 0 0 20 20\nfill red\nrectangle 0,0 19,19\n"),
     false, false, ""},
    {"TextNamedPng", "notes.png", text("just some words, not an image\n"), false, false, ""},
    {"ClaimedGiant", "giant.png", claimed_giant, false, false, ""},
    {"FolderNamedJpg", "x.jpg", [](const fs::path& path) { fs::create_directory(path); }, false,
     false, ""},
    // Anything but a regular file is refused at once, before the library opens it.
    {"FifoNamedPng", "pipe.png", fifo, false, false, ""},
    {"SocketNamedPng", "socket.png", unix_socket, false, false, ""},
    {"LinkToFolderNamedPng", "shots.png",
     [](const fs::path& path) { fs::create_directory_symlink(".", path); }, false, false, ""},
    // A link to an image is the image.
    {"LinkToPng", "link.png", link_to_image("PNG"), true, true, "link_modificated.png"},
    {"TclBrackets", "[exit 3].png", image("PNG"), true, true, "[exit_3]_modificated.png"},
    {"TclVariableAndBraces", "$env(HOME) {x}.png", image("PNG"), true, true,
     "$env(HOME)_{x}_modificated.png"},
    {"Punctuation", "a\\b%d~|@;.png", image("PNG"), true, true, "a\\b%d~|@;_modificated.png"},
    {"PercentPatterns", "%s%%%[x]%03d.png", image("PNG"), true, true,
     "%s%%%[x]%03d_modificated.png"},
    {"LeadingDash", "-leading.png", image("PNG"), true, true, "-leading_modificated.png"},
    {"LeadingTilde", "~root.png", image("PNG"), true, true, "~root_modificated.png"},
    {"Accents", "Crème brûlée.png", image("PNG"), true, true, "Crème_brûlee_modificated.png"},
    {"NotUtf8", "\xff\xfe name.png", image("PNG"), true, true, "\xff\xfe_name_modificated.png"},
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {
 protected:
  BadFileTest() {
    support::put_resources(work.path());
    app.emplace(work.path(), FERROWYN_BINARY);
  }
  void TearDown() override {
    if (app->exited()) return;
    app->close_window();
    EXPECT_EQ(app->wait_exit(), 0);
  }

  support::TempDir work, src, out, other;
  std::optional<App> app;
};

const std::string kGood[] = {"good-1.png", "good-2.png"};

// The folder: the case's entry between two good images. The file system's listing order, which
// the program follows, decides which of them come before it.
TEST_P(BadFileTest, StopsWhereItShouldAndStaysUsable) {
  const BadFile& bad = GetParam();
  for (const std::string& good : kGood) support::write_image(src / good, 16, 12, noise);
  bad.make(src / bad.name);
  ASSERT_TRUE(app->wait_ready()) << app->stderr_text();
  const auto sources = support::snapshot(src.path());
  const std::vector<std::string> order = support::listing(src.path());
  ASSERT_EQ(order.size(), 3u);

  // Scan: a row for each entry up to the first whose header cannot be read.
  std::vector<std::string> expected_rows;
  bool scan_stops = false;
  for (const std::string& name : order) {
    if (name == bad.name && !bad.listed) {
      scan_stops = true;
      break;
    }
    expected_rows.push_back(name);
  }
  const Reply scanned = app->scan(src.path());
  const auto rows = app->rows();
  ASSERT_EQ(rows.size(), expected_rows.size()) << scanned.text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (valid_utf8(expected_rows[i])) {
      EXPECT_EQ(rows[i].at(0), expected_rows[i]);
    }
  }
  const bool first_opens = order.front() != bad.name || bad.written;
  if (scan_stops || !first_opens) {
    // No preview: the label still shows what it showed at start.
    EXPECT_FALSE(scanned.ok);
    EXPECT_FALSE(app->preview_shown());
    EXPECT_EQ(app->status_text(), "No image to display");
  } else {
    EXPECT_TRUE(scanned.ok) << scanned.text;
    EXPECT_TRUE(app->preview_shown());
  }
  EXPECT_TRUE(app->answers());

  // "Save All" walks every scanned entry and ends at the first it cannot open.
  std::vector<std::string> expected_out;
  std::size_t stopped_at = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != bad.name) {
      expected_out.push_back(order[i].substr(0, order[i].size() - 4) + "_modificated.png");
    } else if (bad.written) {
      expected_out.push_back(bad.output);
    } else {
      stopped_at = i + 1;
      break;
    }
  }
  const Reply saved = app->save_all(out.path());
  EXPECT_EQ(saved.ok, stopped_at == 0) << saved.text;
  if (stopped_at != 0) {
    EXPECT_EQ(app->status_text(), "processing of " + std::to_string(stopped_at) + " / 3 ...");
  } else {
    EXPECT_EQ(app->status_text(), "All images saved successfully in " + out.path().string());
  }
  std::vector<std::string> written = support::listing(out.path());
  std::sort(written.begin(), written.end());
  std::sort(expected_out.begin(), expected_out.end());
  EXPECT_EQ(written, expected_out);
  for (const std::string& name : written) {
    EXPECT_NO_THROW(support::read_size(out / name)) << name;
  }
  EXPECT_EQ(support::snapshot(src.path()), sources);

  // Still usable: it answers, and another scan and run work.
  EXPECT_TRUE(app->answers());
  support::write_image(other / "fine.png", 10, 8, noise);
  const Reply rescanned = app->scan(other.path());
  ASSERT_TRUE(rescanned.ok) << rescanned.text;
  EXPECT_EQ(app->rows().size(), 1u);
  EXPECT_TRUE(app->preview_shown());
  const Reply resaved = app->save_all(out.path());
  EXPECT_TRUE(resaved.ok) << resaved.text;
  EXPECT_TRUE(fs::exists(out / "fine_modificated.png"));
}

// A write that fails (here: a folder stands where the result should go) ends the run at that
// file and leaves nothing behind it, neither a partial file nor a temporary one.
TEST(BadOutput, FailedWriteLeavesNothing) {
  support::TempDir work, src, out;
  support::put_resources(work.path());
  support::write_image(src / "only.png", 16, 12, noise);
  fs::create_directory(out / "only_modificated.png");
  App app(work.path(), FERROWYN_BINARY);
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  ASSERT_TRUE(app.scan(src.path()).ok);
  EXPECT_FALSE(app.save_all(out.path()).ok);
  EXPECT_EQ(app.status_text(), "processing of 1 / 1 ...");
  EXPECT_EQ(support::listing(out.path()), std::vector<std::string>{"only_modificated.png"});
  EXPECT_TRUE(fs::is_empty(out / "only_modificated.png"));
  EXPECT_TRUE(app.answers());
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

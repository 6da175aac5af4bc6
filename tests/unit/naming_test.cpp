// Output names, safe names, the table's size texts and the name test of the folder scan.
#include "app/naming.h"

#include <gtest/gtest.h>

namespace {

using ferrowyn::is_image_name;
using ferrowyn::make_filename_safe;
using ferrowyn::size_text;
using ferrowyn::split_extension;

// The split falls at the last dot, and the dot stays with the extension: "archive.tar.png" gives
// "archive.tar" and ".png". Leading dots begin no extension, so ".png" and "..png" come back whole
// as the base.
TEST(Naming, SplitExtension) {
  struct Case {
    const char* name;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"photo.JPG", "photo", ".JPG"},
      {"archive.tar.png", "archive.tar", ".png"},
      {".png", ".png", ""},
      {"..png", "..png", ""},
      {"noext", "noext", ""},
      {"Café au lait.JPG", "Café au lait", ".JPG"},
      {"trailing.", "trailing", "."},
      {"a..b", "a.", ".b"},
      {"[x] 50%.webp", "[x] 50%", ".webp"},
  };
  for (const Case& c : cases) {
    ferrowyn::NameParts parts = split_extension(c.name);
    EXPECT_EQ(parts.base_name, c.base) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
  }
}

// A fixed set of accented letters loses its accents and a space becomes "_", while "à", "è", "ß"
// and a tab pass through. Bytes that are not UTF-8 are kept, and the space after them is still
// replaced.
TEST(Naming, SafeNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Café au lait", "Cafe_au_lait"},
      {" mit Größe", "_mit_Große"},
      {"áÁéÉíÍóÓúÚñÑüÜçÇäÄöÖ", "aAeEiIoOuUnNuUcCaAoO"},
      {"tab\there", "tab\there"},
      {"àèß", "àèß"},
      {"", ""},
      {"_modificated", "_modificated"},
      {"bad\xff\xfe byte", "bad\xff\xfe_byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(make_filename_safe(c.in), c.out) << c.in;
  // The safe form of a safe text is the same text.
  EXPECT_EQ(make_filename_safe(make_filename_safe(" mit Größe")), "_mit_Große");
}

// Bytes are divided by 1024 and rounded to two decimals, exact halves to even: 128 is 0.125 and
// gives 0.12, 384 is 0.375 and gives 0.38.
TEST(Naming, SizeTexts) {
  struct Case {
    std::uintmax_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.0 KB"},    {5, "0.0 KB"},       {6, "0.01 KB"},
      {128, "0.12 KB"}, {384, "0.38 KB"},    {1536, "1.5 KB"},
      {2048, "2.0 KB"}, {12650, "12.35 KB"}, {1048576, "1024.0 KB"},
      {640, "0.62 KB"}, {1023, "1.0 KB"},    {10240000000000ULL, "10000000000.0 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

// ".png" counts as an image name although split_extension finds no extension in it, so the test
// cannot rest on that split.
TEST(Naming, ImageNameTest) {
  for (const char* taken : {"PHOTO.JPG", "a.JpEg", "x.WEBP", ".png", "b.png", "shots.png"}) {
    EXPECT_TRUE(is_image_name(taken)) << taken;
  }
  for (const char* left : {"a.png.bak", "b.jpe", "c.tiff", "d.gif", "e.bmp", "png", "f.tif"}) {
    EXPECT_FALSE(is_image_name(left)) << left;
  }
}

}  // namespace

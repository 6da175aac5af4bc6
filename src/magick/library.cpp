#include "magick/library.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "magick/check.h"
#include "magick/error.h"

namespace magick {
namespace {

// Live library objects in registration order; the program is single-threaded, so no lock.
std::vector<std::pair<void*, registry::Destroy>>& entries() {
  static std::vector<std::pair<void*, registry::Destroy>> list;
  return list;
}

bool policy_installed = false;

// Raster content only. Every coder is refused first and the raster ones allowed again; later
// entries win, so this holds whatever the system's policy file allows. The formats the program
// reads may also be written; the raster formats of kWriteOnly may only be written, so reading
// stays limited to the first list. Delegates (outside programs) and indirect "@file" reads are
// refused outright.
constexpr std::string_view kReadWrite[] = {
    "PNG",  "PNG8", "PNG24", "PNG32", "PNG48", "PNG64", "PNG00", "JPEG", "JPG",    "JPE", "PJPEG",
    "WEBP", "GIF",  "GIF87", "BMP",   "BMP2",  "BMP3",  "TIFF",  "TIF",  "TIFF64", "ICO", "ICON"};

// Every encoder of the library that writes the image's own pixels as one plain file. Left out,
// and so refused: encoders that open a window (X) or hand the image to another program (the
// video formats, APNG), vector, page and print formats (SVG, MSVG, MVG, PS, EPS, EPT, PDF, AI,
// PCL, PICT), text, markup and source code about the image (TXT, INFO, JSON, HTML, UIL, H,
// MAGICK, INLINE, CIP, Braille), terminal control sequences (SIXEL), stand-ins for an image
// (HISTOGRAM, PREVIEW, THUMBNAIL, VID, CLIP, MASK, MATTE, NULL), writers of more than the one
// file (MPC) or into memory (MPR), metadata profiles (EXIF, XMP, ICC, IPTC), and encoders that
// cannot write here: MAT ends the process (its module misses a symbol in Debian's build of
// ImageMagick 6.9.11), JPT and YUV fail on every image, PICON reads a pattern it may not read,
// and FITS and FTS make no data from any image in Debian's current build (the library's own
// convert fails the same way), so a user typing them gets the refusal, not an empty promise.
constexpr std::string_view kWriteOnly[] = {
    "A",    "AAI",  "ART",  "AVIF",  "AVS",   "B",    "BGR",  "BGRA",  "BGRO",   "BIE", "C",
    "CAL",  "CALS", "CIN",  "CMYK",  "CMYKA", "CUR",  "DCX",  "DDS",   "DIB",    "DPX", "DXT1",
    "DXT5", "EXR",  "FAX",  "G",     "G3",    "G4",   "GRAY", "GRAYA", "GROUP4", "HDR", "HEIC",
    "HRZ",  "ICB",  "IPL",  "J2C",   "J2K",   "JBG",  "JBIG", "JNG",   "JP2",    "JPC", "JPM",
    "JPS",  "K",    "M",    "MAP",   "MIFF",  "MNG",  "MONO", "MTV",   "O",      "OTB", "PAL",
    "PALM", "PAM",  "PBM",  "PCD",   "PCDS",  "PCX",  "PDB",  "PFM",   "PGM",    "PGX", "PNM",
    "PPM",  "PSB",  "PSD",  "PTIF",  "R",     "RAS",  "RGB",  "RGBA",  "RGBO",   "RGF", "SGI",
    "SUN",  "TGA",  "UYVY", "VDA",   "VICAR", "VIFF", "VIPS", "VST",   "WBMP",   "XBM", "XPM",
    "XV",   "XWD",  "Y",    "YCbCr", "YCbCrA"};

// The policy document: kReadWrite readable and writable, kWriteOnly writable, nothing else.
std::string policy_text() {
  auto joined = [](std::span<const std::string_view> names) {
    std::string out;
    for (std::string_view name : names) {
      if (!out.empty()) out += ',';
      out += name;
    }
    return out;
  };
  return std::string(R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read|write" pattern="{)") +
         joined(kReadWrite) + R"(}"/>
  <policy domain="coder" rights="write" pattern="{)" +
         joined(kWriteOnly) + R"(}"/>
  <policy domain="path" rights="none" pattern="@*"/>
</policymap>)";
}

// Bounds that make a small file claiming a huge canvas fail at once instead of exhausting
// memory or disk. The library keeps the lower of these and any system limit.
constexpr std::pair<ResourceType, MagickSizeType> kLimits[] = {
    {WidthResource, 20000},
    {HeightResource, 20000},
    {AreaResource, MagickSizeType{128} * 1000 * 1000},
    {MemoryResource, MagickSizeType{1} << 30},
    {MapResource, MagickSizeType{2} << 30},
    {DiskResource, MagickSizeType{1} << 30},
};

}  // namespace

void start() { MagickWandGenesis(); }

bool install_policy() {
  if (policy_installed) return true;
  start();
  MagickWand* wand = NewMagickWand();
  if (wand == nullptr) return false;
  detail::register_wand(wand);
  detail::ReleaseGuard guard(wand);
  const bool ok = MagickSetSecurityPolicy(wand, policy_text().c_str()) != MagickFalse;
  detail::discard_exception(wand);
  if (!ok) return false;
  for (const auto& [type, limit] : kLimits) {
    if (MagickSetResourceLimit(type, limit) == MagickFalse) return false;
    if (MagickGetResourceLimit(type) > limit) return false;
  }
  policy_installed = true;
  return true;
}

void require_policy() {
  if (!install_policy()) {
    throw MagickError("the image library refused the program's security policy");
  }
}

void shutdown() {
  // Take the list first: a destroy function must not see a half-emptied registry.
  auto list = std::move(entries());
  entries().clear();
  for (const auto& [handle, destroy] : list) destroy(handle);
  if (IsMagickWandInstantiated() != MagickFalse) MagickWandTerminus();
  policy_installed = false;
}

std::size_t live_objects() { return entries().size(); }

std::span<const std::string_view> read_formats() { return kReadWrite; }

std::span<const std::string_view> write_only_formats() { return kWriteOnly; }

namespace registry {

void add(void* handle, Destroy destroy) {
  if (entries().empty()) start();
  entries().emplace_back(handle, destroy);
}

void release(void* handle) {
  auto& list = entries();
  const auto it = std::find_if(list.begin(), list.end(),
                               [handle](const auto& entry) { return entry.first == handle; });
  if (it == list.end()) return;
  const Destroy destroy = it->second;
  list.erase(it);
  destroy(handle);
}

bool contains(const void* handle) {
  const auto& list = entries();
  return std::any_of(list.begin(), list.end(),
                     [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace registry
}  // namespace magick

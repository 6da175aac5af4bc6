// Life of the ImageMagick library for this program: start, the program's own security policy,
// the registry of every live library object, and the final shutdown.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace magick {

// Starts MagickWand (MagickWandGenesis). Called before every library object is made; a repeated
// start is harmless.
void start();

// Installs the program's own coder policy and resource limits (raster content only, bounded
// sizes). Idempotent: returns true once the policy is in force, false when the library refused
// it. The program calls it before its first image and checks the result.
bool install_policy();

// Installs the policy if that has not happened yet and throws MagickError when it cannot be
// installed. Every read goes through this, so no image is ever read without the policy.
void require_policy();

// Destroys every object still registered, in registration order, then ends the library
// (MagickWandTerminus) if it was started. After it a new start() begins afresh.
void shutdown();

// The formats (the library's names) that the policy lets the program read, and write too: the
// raster coders of the content it opens, as they appear on a decoded image or a coder lookup.
std::span<const std::string_view> read_formats();

// The formats (the library's names) that the policy lets the program write but not read: the
// library's raster encoders that write one plain file, beyond the formats it reads.
std::span<const std::string_view> write_only_formats();

// Number of library objects (MagickWand, PixelWand, PixelIterator) currently registered.
std::size_t live_objects();

namespace registry {

// How a registered object is destroyed.
using Destroy = void (*)(void* handle);

// Enters a library object under its handle together with its destroy function.
void add(void* handle, Destroy destroy);

// Removes the entry of the handle and destroys the object once; a handle that is not (or no
// longer) registered is left alone, so releasing twice does nothing.
void release(void* handle);

// Whether the handle is registered.
bool contains(const void* handle);

}  // namespace registry
}  // namespace magick

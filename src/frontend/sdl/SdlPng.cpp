/*
 * Saves what a renderer has drawn as a PNG file. SaveRenderTargetPng reads the pixels into a
 * surface, makes them opaque, has EncodePng compress them in memory, and only then passes the
 * finished bytes to the storage. The Sink functions are the callbacks through which SDL_image
 * writes into that memory. A failure at any stage is logged and returns false.
 */
#include "frontend/sdl/SdlPng.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

// An SDL stream that grows a byte vector: the encoder writes into memory, the storage writes the file.
struct MemorySink {
  std::vector<uint8_t> bytes;
  // The next write position; a seek may leave it past the end of `bytes`.
  size_t at = 0;
};

MemorySink& SinkOf(SDL_RWops* rw) { return *static_cast<MemorySink*>(rw->hidden.unknown.data1); }

Sint64 SinkSize(SDL_RWops* rw) { return static_cast<Sint64>(SinkOf(rw).bytes.size()); }

// Any `whence` other than set or current counts from the end: offset -10 on 100 bytes gives 90.
// SDL_SetError returns -1, the failure value SDL expects.
Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  MemorySink& sink = SinkOf(rw);
  const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink.at)
                                                                         : static_cast<Sint64>(sink.bytes.size());
  if (base + offset < 0) return SDL_SetError("seek before the start of a PNG in memory");
  sink.at = static_cast<size_t>(base + offset);
  return static_cast<Sint64>(sink.at);
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

// Overwrites what is there and grows for the rest: 20 bytes written at 90 of 100 leave 110. A gap
// left by a seek is filled with zeros. The result counts items, not bytes.
size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  MemorySink& sink = SinkOf(rw);
  const size_t n = size * count;
  if (sink.bytes.size() < sink.at + n) sink.bytes.resize(sink.at + n);
  if (n) std::memcpy(sink.bytes.data() + sink.at, data, n);
  sink.at += n;
  return count;
}

// Frees the stream alone; the sink is a local of EncodePng, which still needs its bytes.
int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& out) {
  MemorySink sink;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->read = SinkRead;
  rw->write = SinkWrite;
  rw->close = SinkClose;
  rw->hidden.unknown.data1 = &sink;
  // The 1 has SDL_image close the stream, through SinkClose, so it is not freed here.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) return false;
  out = std::move(sink.bytes);
  return !out.empty();
}

}  // namespace

bool SaveRenderTargetPng(SDL_Renderer* renderer, const Storage& storage, const std::string& path) {
  int w = 0, h = 0;
  if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    Log::Error("Screenshot failed, no render target: " + path);
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Error(std::string("Screenshot failed: ") + SDL_GetError());
    return false;
  }
  std::vector<uint8_t> png;
  bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  if (ok) {
    // Screens are opaque, whatever alpha the back buffer kept.
    auto* bytes = static_cast<Uint8*>(surface->pixels);
    // Rows are stepped by pitch, which may exceed w * 4; alpha is the fourth byte of a pixel.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bytes[y * surface->pitch + x * 4 + 3] = 255;
    ok = EncodePng(surface, png);
    if (!ok) Log::Error(std::string("Screenshot failed: ") + SDL_GetError());
  } else {
    Log::Error(std::string("Screenshot failed: ") + SDL_GetError());
  }
  SDL_FreeSurface(surface);
  if (!ok) return false;
  // The storage takes a relative path inside the data folder; a screenshot's is the current folder's.
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::absolute(path, ec);
  // An empty `why` means nothing has failed so far; otherwise the write below is skipped.
  std::string why = ec ? ec.message() : std::string();
  // A screenshot goes into a folder that is there: a mistyped folder is not made.
  if (!ec && !std::filesystem::is_directory(target.parent_path(), ec)) why = "no folder " + target.parent_path().string();
  if (!why.empty() || !storage.WriteAtomic(target, png, &why)) {
    Log::Error("Screenshot failed, cannot write " + path + (why.empty() ? "" : ": " + why));
    return false;
  }
  return true;
}

}  // namespace platform

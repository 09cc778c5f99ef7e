#include "platform/wlr_screen_source.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>
#include <string_view>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace quillon {

namespace {

constexpr int kReplyTimeoutMs = 2000;

struct TOutput {
  uint32_t Name = 0;  // the registry's name for it
  wl_output* Output = nullptr;
  zxdg_output_v1* XdgOutput = nullptr;
  int32_t Transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int ModeWidth = 0, ModeHeight = 0;        // device pixels, before the transform
  int X = 0, Y = 0, Width = 0, Height = 0;  // logical layout coordinates
  bool Removed = false;                     // gone from the registry, forgotten at the next look

  // Whether it is not turned and each logical pixel is a whole number of device pixels, so that
  // a region of it starts and ends on device pixels.
  bool WholeScale() const {
    if (Transform != WL_OUTPUT_TRANSFORM_NORMAL) return false;
    return Width > 0 && Height > 0 && ModeWidth % Width == 0 && ModeHeight % Height == 0;
  }
};

// What the compositor tells about one frame.
struct TFrameState {
  uint32_t Format = 0;
  int Width = 0, Height = 0, Stride = 0;
  bool HasShmBuffer = false;
  bool YInverted = false;
  bool Ready = false;
  bool Failed = false;
};

// The buffer pixel nearest the centre of pixel `index` of `count` logical pixels spread over
// `size` buffer pixels (more than `count` on a scaled output).
int NearestPixel(int index, int count, int size) {
  // The centre less half a pixel, rounded up: ceil(((2 index + 1) size - 2 count) / 2 count).
  const int64_t numerator = int64_t(2 * index + 1) * size - 2 * int64_t(count);
  const int64_t denominator = 2 * int64_t(count);
  const int64_t pixel = numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator;
  return int(std::min<int64_t>(pixel, size - 1));
}

// Where the point (x, y), counted in the logical directions, lies in a buffer of width x height
// that holds the output's pixels as its device has them, before the output's transform.
std::pair<int, int> Untransform(int32_t transform, int x, int y, int width, int height) {
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90:
      return {y, height - 1 - x};
    case WL_OUTPUT_TRANSFORM_180:
      return {width - 1 - x, height - 1 - y};
    case WL_OUTPUT_TRANSFORM_270:
      return {width - 1 - y, x};
    case WL_OUTPUT_TRANSFORM_FLIPPED:
      return {width - 1 - x, y};
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
      return {y, x};
    case WL_OUTPUT_TRANSFORM_FLIPPED_180:
      return {x, height - 1 - y};
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
      return {width - 1 - y, height - 1 - x};
    default:
      return {x, y};
  }
}

// The pixel at `p` of a format a compositor offers for wl_shm, as blue, green, red, unused.
void ConvertPixel(bool bgr, const uint8_t* p, uint8_t* target) {
  target[0] = bgr ? p[0] : p[2];
  target[1] = p[1];
  target[2] = bgr ? p[2] : p[0];
  target[3] = 0;
}

const zxdg_output_v1_listener kXdgOutputListener = {
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
      auto& output = *static_cast<TOutput*>(data);
      output.X = x;
      output.Y = y;
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
      auto& output = *static_cast<TOutput*>(data);
      output.Width = width;
      output.Height = height;
    },
    [](void*, zxdg_output_v1*) {}, [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {}};

// The transform and the mode; the place and logical size come from the xdg output.
const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
       const char*, int32_t transform) { static_cast<TOutput*>(data)->Transform = transform; },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
      if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
      auto& output = *static_cast<TOutput*>(data);
      output.ModeWidth = width;
      output.ModeHeight = height;
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, int32_t) {},
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

}  // namespace

struct TWlrScreenSource::Impl {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_shm* Shm = nullptr;
  zxdg_output_manager_v1* XdgOutputManager = nullptr;
  zwlr_screencopy_manager_v1* Screencopy = nullptr;
  std::list<TOutput> Outputs;  // listeners hold their addresses

  // One shared-memory pool, kept between copies and replaced when a larger one is needed.
  int PoolFd = -1;
  uint8_t* PoolBits = nullptr;
  size_t PoolSize = 0;
  wl_shm_pool* Pool = nullptr;

  std::vector<uint8_t> Area;  // the copied area, black where no output shows
  std::vector<int> Columns;   // for each area column, the buffer's in the logical direction
  std::vector<int> Rows;      // the same for the rows

  ~Impl() {
    ReleasePool();
    for (TOutput& output : Outputs) Forget(output);
    if (Screencopy) zwlr_screencopy_manager_v1_destroy(Screencopy);
    if (XdgOutputManager) zxdg_output_manager_v1_destroy(XdgOutputManager);
    if (Shm) wl_shm_destroy(Shm);
    if (Registry) wl_registry_destroy(Registry);
    if (Display) wl_display_disconnect(Display);
  }

  static void Forget(TOutput& output) {
    if (output.XdgOutput) zxdg_output_v1_destroy(output.XdgOutput);
    wl_output_destroy(output.Output);
  }

  // Brings in what changed about the outputs (added, removed, moved, scaled or turned) since the
  // last look, so a copy never uses an old layout.
  bool Refresh() {
    if (wl_display_roundtrip(Display) < 0) return false;
    bool added = false;
    for (TOutput& output : Outputs) {
      if (output.XdgOutput) continue;
      output.XdgOutput = zxdg_output_manager_v1_get_xdg_output(XdgOutputManager, output.Output);
      zxdg_output_v1_add_listener(output.XdgOutput, &kXdgOutputListener, &output);
      added = true;
    }
    // An added output's logical place comes with one more round trip.
    if (added && wl_display_roundtrip(Display) < 0) return false;
    Outputs.remove_if([](TOutput& output) {
      if (output.Removed) Forget(output);
      return output.Removed;
    });
    return true;
  }

  void ReleasePool() {
    if (Pool) wl_shm_pool_destroy(Pool);
    if (PoolBits) munmap(PoolBits, PoolSize);
    if (PoolFd >= 0) close(PoolFd);
    Pool = nullptr;
    PoolBits = nullptr;
    PoolSize = 0;
    PoolFd = -1;
  }

  bool EnsurePool(size_t size) {
    if (Pool && PoolSize >= size) return true;
    ReleasePool();
    PoolFd = memfd_create("quillon-screencopy", MFD_CLOEXEC);
    if (PoolFd < 0 || ftruncate(PoolFd, off_t(size)) != 0) return false;
    void* bits = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, PoolFd, 0);
    if (bits == MAP_FAILED) return false;
    PoolBits = static_cast<uint8_t*>(bits);
    PoolSize = size;
    Pool = wl_shm_create_pool(Shm, PoolFd, int32_t(size));
    return true;
  }

  // Dispatches the compositor's events until `done` holds; false on a timeout or a lost
  // connection.
  bool DispatchUntil(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (true) {
      if (wl_display_dispatch_pending(Display) < 0) return false;
      if (done()) return true;
      if (wl_display_prepare_read(Display) != 0) continue;
      wl_display_flush(Display);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd waiting{wl_display_get_fd(Display), POLLIN, 0};
      if (left.count() <= 0 || poll(&waiting, 1, int(left.count())) <= 0) {
        wl_display_cancel_read(Display);
        return false;
      }
      if (wl_display_read_events(Display) < 0) return false;
    }
  }

  // Copies the part (x, y, w, h) of `output` (layout coordinates, wholly on it) into `area`
  // at (left, top).
  bool CopyFromOutput(const TOutput& output, int x, int y, int w, int h, int left, int top,
                      int areaWidth);

  static const wl_registry_listener kRegistryListener;
};

const wl_registry_listener TWlrScreenSource::Impl::kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
      auto& d = *static_cast<Impl*>(data);
      const std::string_view kind(interface);
      if (kind == wl_shm_interface.name) {
        d.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      } else if (kind == wl_output_interface.name) {
        // Version 2 tells the transform; an output added later joins at the next refresh.
        TOutput& output = d.Outputs.emplace_back();
        output.Name = name;
        output.Output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output.Output, &kOutputListener, &output);
      } else if (kind == zxdg_output_manager_v1_interface.name) {
        d.XdgOutputManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
      } else if (kind == zwlr_screencopy_manager_v1_interface.name) {
        d.Screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
      }
    },
    [](void* data, wl_registry*, uint32_t name) {
      for (TOutput& output : static_cast<Impl*>(data)->Outputs)
        if (output.Name == name) output.Removed = true;
    }};

namespace {

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
       uint32_t stride) {
      auto& frame = *static_cast<TFrameState*>(data);
      frame.Format = format;
      frame.Width = int(width);
      frame.Height = int(height);
      frame.Stride = int(stride);
      frame.HasShmBuffer = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
      static_cast<TFrameState*>(data)->YInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
      static_cast<TFrameState*>(data)->Ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->Failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*) {}};

}  // namespace

bool TWlrScreenSource::Impl::CopyFromOutput(const TOutput& output, int x, int y, int w, int h,
                                            int left, int top, int areaWidth) {
  // The part of the output to ask for, in its logical coordinates. A turned output, or one whose
  // logical pixels are not whole device pixels, is asked for whole: compositors differ on which
  // part of it a region names, and round a region's edges to device pixels (at scale 1.5 the
  // column left of the area, the viewfinder's frame, came in).
  const bool whole = !output.WholeScale();
  const int boxX = whole ? 0 : x - output.X, boxY = whole ? 0 : y - output.Y;
  const int boxWidth = whole ? output.Width : w, boxHeight = whole ? output.Height : h;
  TFrameState state;
  zwlr_screencopy_frame_v1* frame =
      whole ? zwlr_screencopy_manager_v1_capture_output(Screencopy, 1, output.Output)
            : zwlr_screencopy_manager_v1_capture_output_region(Screencopy, 1, output.Output, boxX,
                                                               boxY, boxWidth, boxHeight);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &state);
  // The buffer events answer the request at once, so one round trip brings them all.
  bool copied = wl_display_roundtrip(Display) >= 0 && state.HasShmBuffer && !state.Failed &&
                state.Width > 0 && state.Height > 0 && state.Stride >= state.Width * 4 &&
                EnsurePool(size_t(state.Stride) * state.Height);
  wl_buffer* buffer = nullptr;
  if (copied) {
    buffer =
        wl_shm_pool_create_buffer(Pool, 0, state.Width, state.Height, state.Stride, state.Format);
    zwlr_screencopy_frame_v1_copy(frame, buffer);
    copied = DispatchUntil([&] { return state.Ready || state.Failed; }) && state.Ready;
  }
  const bool bgr = state.Format == WL_SHM_FORMAT_ARGB8888 || state.Format == WL_SHM_FORMAT_XRGB8888;
  copied = copied && (bgr || state.Format == WL_SHM_FORMAT_ABGR8888 ||
                      state.Format == WL_SHM_FORMAT_XBGR8888);
  if (copied) {
    // A scaled output gives more pixels than the logical area: each area pixel takes the one
    // nearest its centre, counted along the logical directions.
    const bool turned = output.Transform & WL_OUTPUT_TRANSFORM_90;
    Columns.resize(size_t(w));
    Rows.resize(size_t(h));
    for (int column = 0; column < w; ++column)
      Columns[column] =
          NearestPixel(x - output.X - boxX + column, boxWidth, turned ? state.Height : state.Width);
    for (int row = 0; row < h; ++row)
      Rows[row] =
          NearestPixel(y - output.Y - boxY + row, boxHeight, turned ? state.Width : state.Height);
    const size_t areaStride = size_t(areaWidth) * 4;
    for (int row = 0; row < h; ++row) {
      uint8_t* target = Area.data() + (top + row) * areaStride + size_t(left) * 4;
      for (int column = 0; column < w; ++column, target += 4) {
        auto [bufferX, bufferY] =
            Untransform(output.Transform, Columns[column], Rows[row], state.Width, state.Height);
        if (state.YInverted) bufferY = state.Height - 1 - bufferY;
        ConvertPixel(bgr, PoolBits + size_t(bufferY) * state.Stride + size_t(bufferX) * 4, target);
      }
    }
  }
  if (buffer) wl_buffer_destroy(buffer);
  zwlr_screencopy_frame_v1_destroy(frame);
  return copied;
}

TWlrScreenSource::TWlrScreenSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TWlrScreenSource::~TWlrScreenSource() = default;

std::unique_ptr<TWlrScreenSource> TWlrScreenSource::Open(const char* display,
                                                         std::string& problem) {
  auto impl = std::make_unique<Impl>();
  impl->Display = wl_display_connect(display);
  if (!impl->Display) {
    problem = "cannot connect to the Wayland compositor";
    return nullptr;
  }
  impl->Registry = wl_display_get_registry(impl->Display);
  wl_registry_add_listener(impl->Registry, &Impl::kRegistryListener, impl.get());
  if (wl_display_roundtrip(impl->Display) < 0) {
    problem = "the Wayland compositor does not answer";
    return nullptr;
  }
  if (!impl->Screencopy || !impl->XdgOutputManager || !impl->Shm) {
    problem = "the Wayland compositor offers no wlr-screencopy";
    return nullptr;
  }
  if (!impl->Refresh()) {
    problem = "the Wayland compositor does not answer";
    return nullptr;
  }
  return std::unique_ptr<TWlrScreenSource>(new TWlrScreenSource(std::move(impl)));
}

TScreenPixels TWlrScreenSource::CopyArea(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  Impl& d = *impl_;
  if (!d.Refresh()) return {};
  const size_t stride = size_t(w) * 4;
  d.Area.assign(stride * h, 0);
  // Each output under the area gives its part; the rest stays black.
  for (const TOutput& output : d.Outputs) {
    const int left = std::max(x, output.X);
    const int top = std::max(y, output.Y);
    const int right = std::min(x + w, output.X + output.Width);
    const int bottom = std::min(y + h, output.Y + output.Height);
    if (left >= right || top >= bottom) continue;
    if (!d.CopyFromOutput(output, left, top, right - left, bottom - top, left - x, top - y, w))
      return {};
  }
  return {d.Area.data(), stride, w, h};
}

}  // namespace quillon

#include "platform/wlr_screen_source.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace quillon {

namespace {

constexpr int kReplyTimeoutMs = 2000;

struct TOutput {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  int x = 0, y = 0, width = 0, height = 0;  // logical layout coordinates
};

// What the compositor tells about one frame.
struct TFrameState {
  uint32_t format = 0;
  int width = 0, height = 0, stride = 0;
  bool hasShmBuffer = false;
  bool yInverted = false;
  bool ready = false;
  bool failed = false;
};

// Pixels of the formats a compositor offers for wl_shm, turned into blue, green, red, unused.
bool ConvertRow(uint32_t format, const uint8_t* source, uint8_t* target, int width,
                const std::vector<int>& columns) {
  const bool bgr = format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888;
  const bool rgb = format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888;
  if (!bgr && !rgb) return false;
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = source + columns[x] * 4;
    target[x * 4 + 0] = bgr ? p[0] : p[2];
    target[x * 4 + 1] = p[1];
    target[x * 4 + 2] = bgr ? p[2] : p[0];
    target[x * 4 + 3] = 0;
  }
  return true;
}

}  // namespace

struct TWlrScreenSource::Impl {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* xdgOutputManager = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  std::deque<TOutput> outputs;  // listeners hold their addresses

  // One shared-memory pool, kept between copies and replaced when a larger one is needed.
  int poolFd = -1;
  uint8_t* poolBits = nullptr;
  size_t poolSize = 0;
  wl_shm_pool* pool = nullptr;

  std::vector<uint8_t> area;  // the copied area, black where no output shows
  std::vector<int> columns;   // buffer columns sampled for each area column

  ~Impl() {
    ReleasePool();
    for (TOutput& output : outputs) {
      if (output.xdgOutput) zxdg_output_v1_destroy(output.xdgOutput);
      wl_output_destroy(output.output);
    }
    if (screencopy) zwlr_screencopy_manager_v1_destroy(screencopy);
    if (xdgOutputManager) zxdg_output_manager_v1_destroy(xdgOutputManager);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  void ReleasePool() {
    if (pool) wl_shm_pool_destroy(pool);
    if (poolBits) munmap(poolBits, poolSize);
    if (poolFd >= 0) close(poolFd);
    pool = nullptr;
    poolBits = nullptr;
    poolSize = 0;
    poolFd = -1;
  }

  bool EnsurePool(size_t size) {
    if (pool && poolSize >= size) return true;
    ReleasePool();
    poolFd = memfd_create("quillon-screencopy", MFD_CLOEXEC);
    if (poolFd < 0 || ftruncate(poolFd, off_t(size)) != 0) return false;
    void* bits = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, poolFd, 0);
    if (bits == MAP_FAILED) return false;
    poolBits = static_cast<uint8_t*>(bits);
    poolSize = size;
    pool = wl_shm_create_pool(shm, poolFd, int32_t(size));
    return true;
  }

  // Dispatches the compositor's events until `done` holds; false on a timeout or a lost
  // connection.
  bool DispatchUntil(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (true) {
      if (wl_display_dispatch_pending(display) < 0) return false;
      if (done()) return true;
      if (wl_display_prepare_read(display) != 0) continue;
      wl_display_flush(display);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd waiting{wl_display_get_fd(display), POLLIN, 0};
      if (left.count() <= 0 || poll(&waiting, 1, int(left.count())) <= 0) {
        wl_display_cancel_read(display);
        return false;
      }
      if (wl_display_read_events(display) < 0) return false;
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
        d.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      } else if (kind == wl_output_interface.name) {
        d.outputs.push_back(
            {static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1))});
      } else if (kind == zxdg_output_manager_v1_interface.name) {
        d.xdgOutputManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
      } else if (kind == zwlr_screencopy_manager_v1_interface.name) {
        d.screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
      }
    },
    [](void*, wl_registry*, uint32_t) {}};

namespace {

const zxdg_output_v1_listener kXdgOutputListener = {
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
      auto& output = *static_cast<TOutput*>(data);
      output.x = x;
      output.y = y;
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
      auto& output = *static_cast<TOutput*>(data);
      output.width = width;
      output.height = height;
    },
    [](void*, zxdg_output_v1*) {}, [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {}};

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
       uint32_t stride) {
      auto& frame = *static_cast<TFrameState*>(data);
      frame.format = format;
      frame.width = int(width);
      frame.height = int(height);
      frame.stride = int(stride);
      frame.hasShmBuffer = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
      static_cast<TFrameState*>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
      static_cast<TFrameState*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<TFrameState*>(data)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*) {}};

}  // namespace

bool TWlrScreenSource::Impl::CopyFromOutput(const TOutput& output, int x, int y, int w, int h,
                                            int left, int top, int areaWidth) {
  TFrameState state;
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
      screencopy, 1, output.output, x - output.x, y - output.y, w, h);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &state);
  // The buffer events answer the request at once, so one round trip brings them all.
  bool copied = wl_display_roundtrip(display) >= 0 && state.hasShmBuffer && !state.failed &&
                state.width > 0 && state.height > 0 && state.stride >= state.width * 4 &&
                EnsurePool(size_t(state.stride) * state.height);
  wl_buffer* buffer = nullptr;
  if (copied) {
    buffer =
        wl_shm_pool_create_buffer(pool, 0, state.width, state.height, state.stride, state.format);
    zwlr_screencopy_frame_v1_copy(frame, buffer);
    copied = DispatchUntil([&] { return state.ready || state.failed; }) && state.ready;
  }
  if (copied) {
    // An output with a scale above 1 gives more pixels than the logical area: sample them.
    columns.resize(size_t(w));
    for (int column = 0; column < w; ++column) columns[column] = column * state.width / w;
    const size_t areaStride = size_t(areaWidth) * 4;
    for (int row = 0; row < h && copied; ++row) {
      int sourceRow = row * state.height / h;
      if (state.yInverted) sourceRow = state.height - 1 - sourceRow;
      copied = ConvertRow(state.format, poolBits + size_t(sourceRow) * state.stride,
                          area.data() + (top + row) * areaStride + size_t(left) * 4, w, columns);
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
  impl->display = wl_display_connect(display);
  if (!impl->display) {
    problem = "cannot connect to the Wayland compositor";
    return nullptr;
  }
  impl->registry = wl_display_get_registry(impl->display);
  wl_registry_add_listener(impl->registry, &Impl::kRegistryListener, impl.get());
  if (wl_display_roundtrip(impl->display) < 0) {
    problem = "the Wayland compositor does not answer";
    return nullptr;
  }
  if (!impl->screencopy || !impl->xdgOutputManager || !impl->shm) {
    problem = "the Wayland compositor offers no wlr-screencopy";
    return nullptr;
  }
  for (TOutput& output : impl->outputs) {
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(impl->xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
  }
  if (wl_display_roundtrip(impl->display) < 0) {
    problem = "the Wayland compositor does not answer";
    return nullptr;
  }
  return std::unique_ptr<TWlrScreenSource>(new TWlrScreenSource(std::move(impl)));
}

TScreenPixels TWlrScreenSource::CopyArea(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  Impl& d = *impl_;
  const size_t stride = size_t(w) * 4;
  d.area.assign(stride * h, 0);
  // Each output under the area gives its part; the rest stays black.
  for (const TOutput& output : d.outputs) {
    const int left = std::max(x, output.x);
    const int top = std::max(y, output.y);
    const int right = std::min(x + w, output.x + output.width);
    const int bottom = std::min(y + h, output.y + output.height);
    if (left >= right || top >= bottom) continue;
    if (!d.CopyFromOutput(output, left, top, right - left, bottom - top, left - x, top - y, w))
      return {};
  }
  return {d.area.data(), stride, w, h};
}

}  // namespace quillon

/*
 * Runs a PipeWire capture stream whose callbacks fire on its own loop thread, and hands the newest
 * raw picture to callers on other threads. The constructor builds the loop, context, core and
 * stream, then connects with a format offer. Format, Frame, Held, Streamed and Ended are shared by
 * both sides and touched only under Mutex. Arrived wakes WithLatestFrame when a picture lands.
 */
#include "platform/pipewire_stream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillon {

struct TPipeWireStream::Impl {
  pw_thread_loop* Loop = nullptr;
  pw_context* Context = nullptr;
  pw_core* Core = nullptr;
  pw_stream* Stream = nullptr;
  spa_hook Listener{};

  std::mutex Mutex;
  std::condition_variable Arrived;
  spa_video_info_raw Format{};
  TVideoFrame Frame;
  // The buffer Frame points into. It stays out of the stream until a newer picture or its removal
  // replaces it.
  pw_buffer* Held = nullptr;
  bool Streamed = false;  // it has been streaming
  bool Ended = false;

  ~Impl() {
    // Stopping the loop first means no callback runs while the objects are torn down, in reverse
    // order of creation.
    if (Loop) pw_thread_loop_stop(Loop);
    if (Stream) pw_stream_destroy(Stream);
    if (Core) pw_core_disconnect(Core);
    if (Context) pw_context_destroy(Context);
    if (Loop) pw_thread_loop_destroy(Loop);
  }

  void OnParamChanged(uint32_t id, const spa_pod* param) {
    if (!param || id != SPA_PARAM_Format) return;
    spa_video_info_raw raw{};
    if (spa_format_video_raw_parse(param, &raw) < 0) return;
    std::lock_guard lock(Mutex);
    Format = raw;
  }

  // Keeps the newest picture's buffer (the one before goes back to the stream), so a capture
  // reads it in place rather than every picture being copied.
  void OnProcess() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(Stream)) {
      if (newest) pw_stream_queue_buffer(Stream, newest);
      newest = buffer;
    }
    if (!newest) return;
    const spa_data& data = newest->buffer->datas[0];
    std::lock_guard lock(Mutex);
    const int width = int(Format.size.width), height = int(Format.size.height);
    // A stride of 0 means packed rows: a width of 1920 gives 7680 bytes.
    const size_t stride = data.chunk->stride > 0 ? size_t(data.chunk->stride) : size_t(width) * 4;
    const bool bgr =
        Format.format == SPA_VIDEO_FORMAT_BGRx || Format.format == SPA_VIDEO_FORMAT_BGRA;
    // A buffer with no data, no format yet, short rows or rows past its end goes straight back.
    // E.g. 7680 × 1080 = 8294400 bytes plus the offset must fit maxsize.
    if (!data.data || width <= 0 || height <= 0 || stride < size_t(width) * 4 ||
        size_t(data.chunk->offset) + stride * height > data.maxsize) {
      pw_stream_queue_buffer(Stream, newest);
      return;
    }
    // The old buffer goes back only now, under the lock, so no reader sees Frame while its memory
    // returns.
    if (Held) pw_stream_queue_buffer(Stream, Held);
    Held = newest;
    Frame.Show(static_cast<const uint8_t*>(data.data) + data.chunk->offset, stride, width, height,
               bgr ? TVideoFormat::Bgrx : TVideoFormat::Rgbx);
    Arrived.notify_all();
  }

  void OnStateChanged(pw_stream_state state) {
    std::lock_guard lock(Mutex);
    // Once streaming, it pauses only when its node has gone (a stream that shows a still screen
    // keeps streaming with no pictures).
    if (state == PW_STREAM_STATE_STREAMING) Streamed = true;
    // Before the first streaming state, pausing and connecting do not count as an end.
    if (state == PW_STREAM_STATE_ERROR || (Streamed && state != PW_STREAM_STATE_STREAMING))
      Ended = true;
  }

  void OnRemoveBuffer(pw_buffer* buffer) {
    std::lock_guard lock(Mutex);
    // Clearing Frame makes WithLatestFrame report no picture instead of reading a buffer the
    // stream took back.
    if (buffer != Held) return;
    Held = nullptr;
    Frame.Clear();
  }

  static const pw_stream_events kEvents;
};

const pw_stream_events TPipeWireStream::Impl::kEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
    static_cast<Impl*>(data)->OnParamChanged(id, param);
  };
  events.process = [](void* data) { static_cast<Impl*>(data)->OnProcess(); };
  events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
    static_cast<Impl*>(data)->OnStateChanged(state);
  };
  events.remove_buffer = [](void* data, pw_buffer* buffer) {
    static_cast<Impl*>(data)->OnRemoveBuffer(buffer);
  };
  return events;
}();

TPipeWireStream::TPipeWireStream(int fd, uint32_t node) : impl_(std::make_unique<Impl>()) {
  pw_init(nullptr, nullptr);
  Impl& d = *impl_;
  d.Loop = pw_thread_loop_new("quillon-capture", nullptr);
  d.Context = d.Loop ? pw_context_new(pw_thread_loop_get_loop(d.Loop), nullptr, 0) : nullptr;
  // On failure the fd is closed here, since the stream was to take it over. Stream stays null, so
  // IsOpen is false.
  if (!d.Context || pw_thread_loop_start(d.Loop) < 0) {
    close(fd);
    return;
  }
  // The loop thread already runs, so the stream is created and connected under its lock.
  pw_thread_loop_lock(d.Loop);
  d.Core = pw_context_connect_fd(d.Context, fd, nullptr, 0);
  if (d.Core) {
    d.Stream = pw_stream_new(d.Core, "Quillon",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  }
  if (d.Stream) {
    pw_stream_add_listener(d.Stream, &d.Listener, &Impl::kEvents, &d);
    uint8_t podBuffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
    const spa_rectangle smallest = SPA_RECTANGLE(1, 1), usual = SPA_RECTANGLE(1920, 1080),
                        largest = SPA_RECTANGLE(16384, 16384);
    const spa_fraction slowest = SPA_FRACTION(0, 1), usualRate = SPA_FRACTION(30, 1),
                       fastest = SPA_FRACTION(1000, 1);
    // One EnumFormat offer: BGRx first (the choice's default), then BGRA, RGBx and RGBA. Sizes run
    // from 1x1 to 16384x16384, preferring 1920x1080, and rates go up to 1000, preferring 30.
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&usual, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&usualRate, &slowest, &fastest)))};
    // MAP_BUFFERS gives the mapped data.data that OnProcess reads. DONT_RECONNECT lets a vanished
    // node end the stream instead of linking elsewhere.
    if (pw_stream_connect(d.Stream, PW_DIRECTION_INPUT, node,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                          PW_STREAM_FLAG_DONT_RECONNECT),
                          params, 1) < 0) {
      pw_stream_destroy(d.Stream);
      d.Stream = nullptr;
    }
  }
  pw_thread_loop_unlock(d.Loop);
}

TPipeWireStream::~TPipeWireStream() = default;

bool TPipeWireStream::IsOpen() const {
  return impl_->Stream != nullptr;
}

bool TPipeWireStream::HasEnded() const {
  std::lock_guard lock(impl_->Mutex);
  return impl_->Ended;
}

bool TPipeWireStream::WithLatestFrame(int timeoutMs, const std::function<void(TVideoFrame&)>& use) {
  std::unique_lock lock(impl_->Mutex);
  if (!impl_->Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return !impl_->Frame.IsEmpty(); }))
    return false;
  // `use` runs with Mutex held, so the picture cannot change meanwhile, and the PipeWire thread
  // waits for it to finish. A timeout of 0 checks once without waiting.
  use(impl_->Frame);
  return true;
}

}  // namespace quillon

// The video formats through FFmpeg's libraries: each composed frame converted by libswscale,
// encoded by libavcodec and muxed by libavformat into memory, then written as one file.

#include "export/video_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "export/composed_frames.h"
#include "gif/gif_image.h"

namespace quillon {

namespace {

// Gives the text of an FFmpeg error code, which Check puts into exception messages.
std::string AvText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// A seekable file in memory for the muxer (MP4 goes back to its header at the end).
class TMemoryOutput {
 public:
  // The context takes the av_malloc'd buffer, so the destructor frees it through the context's own
  // pointer. Write flag 1 plus the Seek callback let the muxer rewrite bytes it has already
  // written.
  TMemoryOutput() {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) throw std::bad_alloc();
    context_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &Write, &Seek);
    if (!context_) {
      av_free(buffer);
      throw std::bad_alloc();
    }
  }
  ~TMemoryOutput() {
    if (context_) av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
  TMemoryOutput(const TMemoryOutput&) = delete;
  TMemoryOutput& operator=(const TMemoryOutput&) = delete;

  AVIOContext* Context() { return context_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  static constexpr int kBufferSize = 1 << 16;

  // FFmpeg 5 declares the data writable; it is only read.
  static int Write(void* opaque, uint8_t* data, int size) {
    auto& self = *static_cast<TMemoryOutput*>(opaque);
    // Writes at the current position, not at the end, so a write after a seek back overwrites in
    // place. With 100 bytes held, position 20 and size 8, `end` is 28, there is no resize, and
    // bytes 20..27 are replaced.
    const size_t end = self.position_ + size_t(size);
    // After a seek past the end, resize fills the gap with zeros. With 10 bytes held and position
    // 30, a write of 4 grows the vector to 34.
    if (end > self.bytes_.size()) self.bytes_.resize(end);
    std::memcpy(self.bytes_.data() + self.position_, data, size_t(size));
    self.position_ = end;
    return size;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<TMemoryOutput*>(opaque);
    // AVSEEK_FORCE is only a hint, so it is cleared before `whence` is compared. AVSEEK_SIZE asks
    // for the size without moving.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(self.bytes_.size());
    const int64_t base = whence == SEEK_CUR   ? int64_t(self.position_)
                         : whence == SEEK_END ? int64_t(self.bytes_.size())
                                              : 0;
    // A negative target is refused with EINVAL. A target past the end is accepted and grows the
    // bytes on the next Write.
    if (base + offset < 0) return AVERROR(EINVAL);
    self.position_ = size_t(base + offset);
    return base + offset;
  }

  AVIOContext* context_ = nullptr;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

struct TFormatParts {
  const char* Muxer;
  const char* Encoder;
  AVPixelFormat Pixels;
};

// Maps each format to its muxer name, encoder name and pixel format. The return after the switch
// covers values outside the enum.
TFormatParts PartsOf(TVideoFormat format) {
  switch (format) {
    case TVideoFormat::Apng:
      return {"apng", "apng", AV_PIX_FMT_RGBA};
    case TVideoFormat::Mp4:
      return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
    case TVideoFormat::WebM:
      return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P};
  }
  return {"apng", "apng", AV_PIX_FMT_RGBA};
}

// Running out of memory becomes std::bad_alloc. Any other negative result becomes a runtime_error
// naming `what` and FFmpeg's text. Results of zero or more pass.
void Check(int result, const std::string& what) {
  if (result == AVERROR(ENOMEM)) throw std::bad_alloc();
  if (result < 0) throw std::runtime_error(what + ": " + AvText(result));
}

// One encoding: opened at the first frame, when the size is known.
class TVideoWriter {
 public:
  TVideoWriter(TVideoFormat format, const std::string& outPath)
      : format_(format), parts_(PartsOf(format)), outPath_(outPath) {}
  ~TVideoWriter() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    avcodec_free_context(&codec_);
    avformat_free_context(muxer_);
  }
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // The first picture opens the encoder at its size. The frame is made writable again because the
  // encoder may still hold the buffers of the previous send.
  void Add(const TComposedFrame& picture) {
    if (!codec_) Open(picture.Width, picture.Height);
    Check(av_frame_make_writable(frame_), outPath_);
    // The picture, its last row and column repeated where the size was made even.
    const uint8_t* source = picture.Rgba.data();
    std::vector<uint8_t>& padded = padded_;
    const uint8_t* rows = source;
    int stride = picture.Width * 4;
    // Padding happens only when Open rounded an odd side up. At 101 x 75, coded as 102 x 76, each
    // row copies 404 bytes and then repeats pixel 100 at x = 101, and row 75 repeats row 74.
    if (frame_->width != picture.Width || frame_->height != picture.Height) {
      padded.resize(size_t(frame_->width) * size_t(frame_->height) * 4);
      for (int y = 0; y < frame_->height; ++y) {
        const uint8_t* in = source + size_t(std::min(y, picture.Height - 1)) * size_t(stride);
        uint8_t* out = padded.data() + size_t(y) * size_t(frame_->width) * 4;
        std::memcpy(out, in, size_t(stride));
        for (int x = picture.Width; x < frame_->width; ++x)
          std::memcpy(out + x * 4, in + (picture.Width - 1) * 4, 4);
      }
      rows = padded.data();
      stride = frame_->width * 4;
    }
    // Input and output sizes are the same, so this only converts RGBA to the encoder's pixel
    // format.
    sws_scale(scaler_, &rows, &stride, 0, frame_->height, frame_->data, frame_->linesize);
    // Times are in milliseconds (time base 1/1000). Delays of 100 and 50 give pts 0 and 100 and
    // leave `timeMs_` at 150.
    frame_->pts = timeMs_;
    durations_[timeMs_] = picture.DelayMs;
    timeMs_ += picture.DelayMs;
    Send(frame_);
  }

  // Sending nullptr drains the encoder. The trailer may seek back, and the flush moves the AVIO
  // buffer into `bytes_`. Only then is the whole file written, so nothing reaches `outPath_`
  // before this point.
  void Finish() {
    if (!codec_) throw std::runtime_error(outPath_ + ": nothing to write");
    Send(nullptr);
    Check(av_write_trailer(muxer_), outPath_);
    avio_flush(output_.Context());
    const std::vector<uint8_t>& bytes = output_.Bytes();
    WriteFileSafely(
        outPath_, [&](TStream& stream) { stream.WriteChecked(bytes.data(), bytes.size()); },
        TPublish::Replace);
  }

 private:
  // yuv420p needs even sides. `(n + 1) & ~1` rounds an odd side up, so 101 becomes 102 and 100
  // stays 100.
  void Open(int width, int height) {
    const bool even = parts_.Pixels == AV_PIX_FMT_YUV420P;
    const int codedWidth = even ? (width + 1) & ~1 : width;
    const int codedHeight = even ? (height + 1) & ~1 : height;
    const AVCodec* encoder = avcodec_find_encoder_by_name(parts_.Encoder);
    if (!encoder)
      throw std::runtime_error(outPath_ + ": this FFmpeg has no " + parts_.Encoder + " encoder");
    Check(avformat_alloc_output_context2(&muxer_, nullptr, parts_.Muxer, nullptr), outPath_);
    muxer_->pb = output_.Context();
    // Marks `pb` as supplied by the caller, so libavformat does not treat it as its own.
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    codec_ = avcodec_alloc_context3(encoder);
    if (!codec_) throw std::bad_alloc();
    codec_->width = codedWidth;
    codec_->height = codedHeight;
    codec_->pix_fmt = parts_.Pixels;
    codec_->time_base = {1, 1000};
    // Zero lets libavcodec choose the thread count.
    codec_->thread_count = 0;
    // Pictures in order, so each packet's time is its frame's.
    codec_->max_b_frames = 0;
    if (even) {
      // The colour tags apply only to the yuv420p formats; the RGBA APNG gets none.
      codec_->colorspace = AVCOL_SPC_SMPTE170M;
      codec_->color_primaries = AVCOL_PRI_SMPTE170M;
      codec_->color_trc = AVCOL_TRC_SMPTE170M;
      codec_->color_range = AVCOL_RANGE_MPEG;
    }
    if (format_ == TVideoFormat::Mp4) {
      av_opt_set(codec_->priv_data, "preset", "faster", 0);
      av_opt_set(codec_->priv_data, "crf", "20", 0);
    } else if (format_ == TVideoFormat::WebM) {
      codec_->bit_rate = 0;
      av_opt_set(codec_->priv_data, "crf", "30", 0);
      av_opt_set(codec_->priv_data, "deadline", "good", 0);
      av_opt_set(codec_->priv_data, "cpu-used", "5", 0);
      av_opt_set(codec_->priv_data, "row-mt", "1", 0);
    } else {
      // For APNG, "plays" 0 on the muxer makes the animation loop forever.
      av_opt_set(muxer_->priv_data, "plays", "0", 0);
    }
    // When the container wants global headers, as MP4 does, the codec puts its extradata there.
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(codec_, encoder, nullptr), outPath_);
    AVStream* stream = avformat_new_stream(muxer_, nullptr);
    if (!stream) throw std::bad_alloc();
    // avformat_write_header may change the stream's time base, which is why Send rescales every
    // packet.
    stream->time_base = codec_->time_base;
    Check(avcodec_parameters_from_context(stream->codecpar, codec_), outPath_);
    Check(avformat_write_header(muxer_, nullptr), outPath_);
    stream_ = stream;

    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) throw std::bad_alloc();
    frame_->format = parts_.Pixels;
    frame_->width = codedWidth;
    frame_->height = codedHeight;
    Check(av_frame_get_buffer(frame_, 0), outPath_);
    scaler_ = sws_getContext(codedWidth, codedHeight, AV_PIX_FMT_RGBA, codedWidth, codedHeight,
                             parts_.Pixels, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                             nullptr, nullptr, nullptr);
    if (!scaler_) throw std::bad_alloc();
  }

  // Sends a frame (none: the end) and muxes what comes out, each packet as long as its frame.
  void Send(const AVFrame* frame) {
    // Each send is followed by draining every ready packet until EAGAIN (more input needed) or EOF
    // (after the nullptr send).
    Check(avcodec_send_frame(codec_, frame), outPath_);
    for (;;) {
      const int result = avcodec_receive_packet(codec_, packet_);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, outPath_);
      // Because there are no B-frames, a packet's pts is the start time of one sent frame. A
      // packet whose pts is not found keeps the encoder's own duration.
      const auto duration = durations_.find(packet_->pts);
      if (duration != durations_.end()) {
        packet_->duration = duration->second;
        // Gone once used: a small node kept per frame, among the encoder's picture-sized buffers,
        // kept the freed ones from being reused, and an APNG export grew by a picture a frame.
        durations_.erase(duration);
      }
      // Converts from milliseconds to the stream's time base, which the muxer may have changed.
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      Check(av_interleaved_write_frame(muxer_, packet_), outPath_);
    }
  }

  const TVideoFormat format_;
  const TFormatParts parts_;
  const std::string outPath_;
  TMemoryOutput output_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<uint8_t> padded_;
  std::map<int64_t, int> durations_;  // the time of each frame not yet muxed, by its start
  // Running sum of the delays added so far: the start time of the next picture.
  int64_t timeMs_ = 0;
};

}  // namespace

void ExportVideo(const std::string& gifPath, const std::string& outPath, TVideoFormat format,
                 const TExportControl& control) {
  // The encoders' reports are not for the user; their errors come back as results.
  av_log_set_level(AV_LOG_ERROR);
  TVideoWriter writer(format, outPath);
  // If an exception leaves the loop, Finish is never reached and the writer's destructor frees
  // everything, so no file is written.
  ForEachComposedFrame(
      gifPath, [&](const TComposedFrame& frame) { writer.Add(frame); }, control);
  writer.Finish();
}

}  // namespace quillon

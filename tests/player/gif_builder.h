#pragma once

// Builds GIF files byte by byte for tests, including damaged ones.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/rgb.h"

namespace quillon::testing {

// Packed LZW codes as image data: the root size byte, sub-blocks and the terminator.
inline std::vector<uint8_t> CodeBlocks(int rootBits, const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out = {uint8_t(rootBits)};
  for (size_t pos = 0; pos < packed.size(); pos += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - pos);
    out.push_back(uint8_t(n));
    out.insert(out.end(), packed.begin() + long(pos), packed.begin() + long(pos + n));
  }
  out.push_back(0);
  return out;
}

// Pixels as LZW data with the root size byte, in sub-blocks and the terminator. Every pixel is
// sent as its own code, with a clear code before the table would widen the codes.
inline std::vector<uint8_t> LzwData(const std::vector<uint8_t>& indices, int rootBits) {
  const int clear = 1 << rootBits;
  const int width = rootBits + 1;
  std::vector<uint8_t> packed;
  uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](int code) {
    buffer |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      packed.push_back(uint8_t(buffer));
      buffer >>= 8;
      bits -= 8;
    }
  };
  const size_t run = size_t(clear - 2);
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % run == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);
  if (bits > 0) packed.push_back(uint8_t(buffer));
  return CodeBlocks(rootBits, packed);
}

struct ImageOptions {
  std::vector<TRgb> Local;  // a local colour table when not empty (2, 4, ..., 256 entries)
  bool Interlaced = false;
  int RootBits = 0;  // 0: from the table size (at least 2)
};

class GifBuilder {
 public:
  // Signature and screen descriptor, with a global table when `global` is not empty.
  GifBuilder(int width, int height, std::vector<TRgb> global = {}, int background = 0,
             const char* version = "GIF89a") {
    Append(version);
    Word(width);
    Word(height);
    bytes_.push_back(global.empty() ? 0 : uint8_t(0x80 | (TableBits(global.size()) - 1)));
    bytes_.push_back(uint8_t(background));
    bytes_.push_back(0);
    Table(global);
    globalSize_ = global.size();
  }

  GifBuilder& Control(int disposal, int delay, int transparent = -1) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4});
    bytes_.push_back(uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)));
    Word(delay);
    bytes_.push_back(uint8_t(transparent >= 0 ? transparent : 0));
    bytes_.push_back(0);
    return *this;
  }

  // `pixels` are in row order, rows from the top.
  GifBuilder& Image(int left, int top, int width, int height, const std::vector<uint8_t>& pixels,
                    const ImageOptions& options = {}) {
    bytes_.push_back(0x2C);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    uint8_t flags = options.Interlaced ? 0x40 : 0;
    if (!options.Local.empty()) flags |= uint8_t(0x80 | (TableBits(options.Local.size()) - 1));
    bytes_.push_back(flags);
    Table(options.Local);
    std::vector<uint8_t> stored = pixels;
    if (options.Interlaced) {
      stored.clear();
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
          stored.insert(stored.end(), pixels.begin() + long(y) * width,
                        pixels.begin() + long(y + 1) * width);
    }
    const size_t tableSize = options.Local.empty() ? globalSize_ : options.Local.size();
    const int rootBits =
        options.RootBits ? options.RootBits : std::max(2, tableSize ? TableBits(tableSize) : 2);
    const std::vector<uint8_t> data = LzwData(stored, rootBits);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }

  GifBuilder& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  GifBuilder& Trailer() {
    bytes_.push_back(0x3B);
    return *this;
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Writes the file and returns its path.
  std::string Save(const std::filesystem::path& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    return path.string();
  }

 private:
  static int TableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
  }
  void Append(const char* text) {
    for (; *text; ++text) bytes_.push_back(uint8_t(*text));
  }
  void Word(int value) {
    bytes_.push_back(uint8_t(value));
    bytes_.push_back(uint8_t(value >> 8));
  }
  void Table(const std::vector<TRgb>& table) {
    for (const TRgb& c : table) bytes_.insert(bytes_.end(), {c.R, c.G, c.B});
  }

  std::vector<uint8_t> bytes_;
  size_t globalSize_ = 0;
};

inline constexpr TRgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kYellow{255, 255, 0};

// A 4-colour table used by most tests.
inline std::vector<TRgb> FourColors() {
  return {kBlack, kRed, kGreen, kBlue};
}

}  // namespace quillon::testing

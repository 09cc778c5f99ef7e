#include "gif/dithering.h"

#include <algorithm>
#include <cstdlib>

namespace quillon {

namespace {

uint8_t Clamped(int value) {
  return uint8_t(std::clamp(value, 0, 255));
}

constexpr TKernelWeight kStucki[] = {
    {1, 0, 8},  {2, 0, 4},                                    //
    {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},  //
    {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1},
};
constexpr TKernelWeight kSierra[] = {
    {1, 0, 5},  {2, 0, 3},                                    //
    {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},  //
    {-1, 2, 2}, {0, 2, 3},  {1, 2, 2},
};
constexpr TKernelWeight kJaJuNi[] = {
    {1, 0, 7},  {2, 0, 5},                                    //
    {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},  //
    {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1},
};
constexpr TKernelWeight kSteveArche[] = {
    {2, 0, 32},                                        //
    {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},  //
    {-2, 2, 12}, {0, 2, 26},  {2, 2, 12},              //
    {-3, 3, 5},  {-1, 3, 12}, {1, 3, 12}, {3, 3, 5},
};
constexpr TKernelWeight kBurkes[] = {
    {1, 0, 8},  {2, 0, 4},  //
    {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
};

}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int rowWidth, TColorLookup& matcher)
    : TDitherEngine(rowWidth, matcher), cells_(3 * size_t(rowWidth + 2)) {}

int TFloydSteinbergDitherer::DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
  int32_t* cell = &cells_[3 * size_t(cell_)];
  uint8_t* const channels[3] = {&red, &green, &blue};
  uint8_t wanted[3];
  for (int c = 0; c < 3; ++c) {
    wanted[c] = Clamped(*channels[c] + (cell[c] + carry_[c] + 8) / 16);
    carry_[c] = wanted[c];
    *channels[c] = wanted[c];
  }
  const int index = TDitherEngine::DitherPixel(red, green, blue);
  for (int c = 0; c < 3; ++c) {
    const int32_t error = wanted[c] - *channels[c];
    if (error == 0) {
      carry_[c] = 0;
      continue;
    }
    cell[c] = pending_[c] + 3 * error;
    pending_[c] = partial_[c] + 5 * error;
    partial_[c] = error;
    carry_[c] = 7 * error;
  }
  cell_ += Step();
  return index;
}

void TFloydSteinbergDitherer::EndRow() {
  for (int c = 0; c < 3; ++c) {
    cells_[3 * size_t(cell_) + c] = pending_[c];
    carry_[c] = partial_[c] = pending_[c] = 0;
  }
  TDitherEngine::EndRow();
  cell_ = Step() > 0 ? 0 : RowWidth() + 1;
}

TKernelDitherer::TKernelDitherer(int rowWidth, TColorLookup& matcher,
                                 std::span<const TKernelWeight> kernel, int divisor)
    : TDitherEngine(rowWidth, matcher), kernel_(kernel), divisor_(divisor) {
  int rows = 0;
  margin_ = 0;
  for (const auto& w : kernel) {
    rows = std::max(rows, w.Dy + 1);
    margin_ = std::max(margin_, std::abs(w.Dx));
  }
  rows_.assign(size_t(rows), std::vector<int32_t>(3 * size_t(rowWidth + 2 * margin_)));
}

int TKernelDitherer::DitherPixel(uint8_t& red, uint8_t& green, uint8_t& blue) {
  const int cell = CurrentColumn() + margin_;
  const int step = Step();
  const int32_t* owed = &rows_[0][3 * size_t(cell)];
  uint8_t* const channels[3] = {&red, &green, &blue};
  uint8_t wanted[3];
  for (int c = 0; c < 3; ++c) {
    wanted[c] = Clamped(*channels[c] + (owed[c] + divisor_ / 2) / divisor_);
    *channels[c] = wanted[c];
  }
  const int index = TDitherEngine::DitherPixel(red, green, blue);
  for (int c = 0; c < 3; ++c) {
    const int32_t error = wanted[c] - *channels[c];
    if (error == 0) continue;
    for (const auto& w : kernel_)
      rows_[size_t(w.Dy)][3 * size_t(cell + w.Dx * step) + c] += error * w.Weight;
  }
  return index;
}

void TKernelDitherer::EndRow() {
  std::fill(rows_[0].begin(), rows_[0].end(), 0);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  TDitherEngine::EndRow();
}

TStuckiDitherer::TStuckiDitherer(int rowWidth, TColorLookup& matcher)
    : T5by3Ditherer(rowWidth, matcher, kStucki, 42) {}
TSierraDitherer::TSierraDitherer(int rowWidth, TColorLookup& matcher)
    : T5by3Ditherer(rowWidth, matcher, kSierra, 32) {}
TJaJuNiDitherer::TJaJuNiDitherer(int rowWidth, TColorLookup& matcher)
    : T5by3Ditherer(rowWidth, matcher, kJaJuNi, 48) {}
TSteveArcheDitherer::TSteveArcheDitherer(int rowWidth, TColorLookup& matcher)
    : TKernelDitherer(rowWidth, matcher, kSteveArche, 200) {}
TBurkesDitherer::TBurkesDitherer(int rowWidth, TColorLookup& matcher)
    : TKernelDitherer(rowWidth, matcher, kBurkes, 32) {}

std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherMode mode, int rowWidth,
                                                  TColorLookup& matcher) {
  switch (mode) {
    case TDitherMode::Nearest:
      return std::make_unique<TDitherEngine>(rowWidth, matcher);
    case TDitherMode::FloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(rowWidth, matcher);
    case TDitherMode::Stucki:
      return std::make_unique<TStuckiDitherer>(rowWidth, matcher);
    case TDitherMode::Sierra:
      return std::make_unique<TSierraDitherer>(rowWidth, matcher);
    case TDitherMode::JaJuNi:
      return std::make_unique<TJaJuNiDitherer>(rowWidth, matcher);
    case TDitherMode::SteveArche:
      return std::make_unique<TSteveArcheDitherer>(rowWidth, matcher);
    case TDitherMode::Burkes:
      return std::make_unique<TBurkesDitherer>(rowWidth, matcher);
  }
  return nullptr;
}

}  // namespace quillon

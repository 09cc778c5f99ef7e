// Byte layouts of written documents.
#include <gtest/gtest.h>

#include <string>

#include "gif/gif_image.h"
#include "short_stream.h"

namespace quillon::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Everything one SaveToStream call writes, as bytes.
Bytes Save(TGIFImage& document) {
  TMemoryStream stream;
  document.SaveToStream(stream);
  return stream.Data();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Adds a frame at the origin whose local entry i has red i + 1, green 2, blue 3, so its bytes are
// easy to spot; the returned reference stays valid while the document owns the frame.
TGIFSubImage& AddFrame(TGIFImage& document, int width, int height, int colors) {
  auto frame = std::make_unique<TGIFSubImage>(&document);
  frame->ChangeBounds(0, 0, width, height);
  for (int i = 0; i < colors; ++i)
    frame->LocalTable.AppendColor(MakeGIFColor(uint8_t(i + 1), 2, 3));
  TGIFSubImage& added = *frame;
  document.AddFrame(std::move(frame));
  return added;
}

TEST(Writer, SinglePixelFrameIsGif87a) {
  TGIFImage document;
  AddFrame(document, 1, 1, 2);
  EXPECT_EQ(Save(document),
            Concat({Text("GIF87a"),
                    {1, 0, 1, 0, 0x00, 0, 0},              // screen, no global table, B = 1
                    {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80},  // descriptor, local table of 2
                    {1, 2, 3, 2, 2, 3},                    // table
                    {0x02, 0x02, 0x44, 0x01, 0x00},        // image data
                    {0x3B}}));
}

TEST(Writer, ControlExtensionMakesGif89aAndPrecedesTheImage) {
  TGIFImage document;
  TGIFSubImage& frame = AddFrame(document, 1, 1, 2);
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetDelay(0x1234);
  control->ChangeDisposal(TDisposal::RestoreBackground);
  control->UseTransparentIndex(1);
  control->MarkTransparent(true);
  frame.ExtList.Append(std::move(control));
  const Bytes file = Save(document);
  EXPECT_EQ(Text("GIF89a"), Bytes(file.begin(), file.begin() + 6));
  // At byte 13, right after the screen: 0x21 0xF9, size 4, flags 0x09 (disposal 2 in bits 2-4 plus
  // transparency), delay 0x1234 low byte first, index 1, terminator, then the image separator
  // 0x2C.
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 22),
            (Bytes{0x21, 0xF9, 0x04, 0x09, 0x34, 0x12, 0x01, 0x00, 0x2C}));
}

TEST(Writer, TablesArePaddedToAPowerOfTwo) {
  struct Case {
    int Colors;
    uint8_t FrameFlags;
    size_t TableBytes;
    int MinCodeSize;
  };
  // The descriptor flags are the local-table bit 0x80 plus the padded table's bit count minus 1: 5
  // colours pad to 8 entries, 24 bytes, flags 0x82, code size 3, while 1 colour still pads to 2
  // entries with code size 2.
  for (const Case& c :
       {Case{1, 0x80, 6, 2}, Case{3, 0x81, 12, 2}, Case{5, 0x82, 24, 3}, Case{200, 0x87, 768, 8}}) {
    TGIFImage document;
    AddFrame(document, 2, 2, c.Colors);
    const Bytes file = Save(document);
    // Byte 13 + 9 is the descriptor's last byte, its flags.
    EXPECT_EQ(file[13 + 9], c.FrameFlags) << c.Colors;
    const auto table = file.begin() + 13 + 10;
    for (int i = c.Colors; i < int(c.TableBytes / 3); ++i)
      EXPECT_EQ(Bytes(table + 3 * i, table + 3 * i + 3), (Bytes{0, 0, 0})) << c.Colors;
    // The minimum code size follows the padded table.
    EXPECT_EQ(table[long(c.TableBytes)], c.MinCodeSize) << c.Colors;
  }
}

TEST(Writer, ScreenFlags) {
  struct Case {
    int GlobalColors;
    bool Sorted;
    int LocalColors;
    uint8_t Flags;
  };
  // Byte 10 holds the screen flags; 0xB0, for 2 global and 16 local colours, is the global-table
  // bit 0x80, resolution 3 from the 16-entry local table and size 0 for the 2-entry global table,
  // and 0x99 adds the sorted bit 0x08 for 4 sorted entries.
  for (const Case& c : {Case{0, false, 0, 0x77}, Case{200, true, 0, 0xFF}, Case{256, true, 0, 0xFF},
                        Case{2, false, 16, 0xB0}, Case{16, false, 2, 0xB3}, Case{0, false, 5, 0x22},
                        Case{4, true, 0, 0x99}}) {
    TGIFImage document;
    for (int i = 0; i < c.GlobalColors; ++i)
      document.Header.GlobalTable.AppendColor(MakeGIFColor(uint8_t(i), 0, 0));
    document.Header.GlobalTable.SetSorted(c.Sorted);
    AddFrame(document, 1, 1, c.LocalColors);
    const Bytes file = Save(document);
    EXPECT_EQ(file[10], c.Flags) << c.GlobalColors << " " << c.LocalColors;
    // A global table sits at byte 13, padded to a power of two, before the descriptor; without one
    // the descriptor starts at 13.
    if (c.GlobalColors > 0) {
      const size_t padded = size_t(1) << document.Header.GlobalTable.IndexBits();
      EXPECT_EQ(file[13], 0);  // first entry red
      EXPECT_EQ(file[13 + 3 * padded], 0x2C);
    } else {
      EXPECT_EQ(file[13], 0x2C);
    }
  }
}

TEST(Writer, VersionComesFromTheFramesOnly) {
  TGIFImage document;
  document.Header.GlobalTable.AppendColor(0);
  document.Header.GlobalTable.AppendColor(0xFFFFFF);
  document.Header.GlobalTable.SetSorted(true);
  AddFrame(document, 1, 1, 0);
  // A sorted global table alone still gives version 87a.
  EXPECT_EQ(Save(document)[4], '7');
  TGIFSubImage& second = AddFrame(document, 1, 1, 2);
  EXPECT_EQ(Save(document)[4], '7');
  // Only sorting a frame's local table switches the signature to 89a.
  second.LocalTable.SetSorted(true);
  const Bytes file = Save(document);
  EXPECT_EQ(file[4], '9');
}

TEST(Writer, EmptyFrameWritesOnlyItsExtensions) {
  TGIFImage document;
  AddFrame(document, 1, 1, 2);
  auto empty = std::make_unique<TGIFSubImage>(&document);
  empty->ExtList.Append(std::make_unique<TGIFGraphicControlExtension>(*empty));
  document.AddFrame(std::move(empty));
  const Bytes file = Save(document);
  // The empty frame writes its control block with every field zero and no descriptor or image
  // data; the file then ends with 0x3B.
  EXPECT_EQ(Bytes(file.end() - 9, file.end()), (Bytes{0x21, 0xF9, 0x04, 0, 0, 0, 0, 0, 0x3B}));
}

TEST(Writer, FrameWithoutLocalTableUsesTheLargestTable) {
  TGIFImage document;
  for (int i = 0; i < 4; ++i)
    document.Header.GlobalTable.AppendColor(MakeGIFColor(uint8_t(i), 0, 0));
  TGIFSubImage& plain = AddFrame(document, 2, 1, 0);
  AddFrame(document, 1, 1, 32);
  // Indices up to 2^5 - 1 are accepted for the frame on the global table.
  plain.Pixels = {31, 0};
  const Bytes file = Save(document);
  EXPECT_EQ(file[13 + 12 + 10], 5);  // minimum code size after the 4-entry global table
  plain.Pixels = {32, 0};
  // Index 32 needs a sixth bit, so the save fails.
  EXPECT_THROW(Save(document), GIFException);
}

TEST(Writer, LoopExtension) {
  TGIFImage document;
  TGIFSubImage& frame = AddFrame(document, 1, 1, 2);
  auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
  TGIFAppExtNSLoop& ref = *loop;
  frame.ExtList.Append(std::move(loop));
  Bytes file = Save(document);
  // 0x21 0xFF, the 11-byte identifier, then sub-block 1 with loop count 0 low byte first and the
  // terminator; no buffer sub-block is written yet.
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + 20),
            Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), {0x03, 0x01, 0, 0, 0, 0x2C}}));
  ref.LoopCount = 3;
  ref.BufferHint = 0x01020304;
  file = Save(document);
  // Loop count 3 as 3, 0, then a 5-byte sub-block 2 carrying 0x01020304 low byte first, then the
  // terminator.
  EXPECT_EQ(Bytes(file.begin() + 13 + 14, file.begin() + 13 + 26),
            (Bytes{0x03, 0x01, 3, 0, 0x05, 0x02, 4, 3, 2, 1, 0, 0x2C}));
}

TEST(Writer, TextBlocksAreCutAt255Bytes) {
  TGIFImage document;
  TGIFSubImage& frame = AddFrame(document, 1, 1, 2);
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  // Each line is cut on its own: 300 a's give sub-blocks of 255 and 45, the empty line none, and
  // "bc" one of 2 before the terminator.
  comment->Lines = {std::string(300, 'a'), "", "bc"};
  frame.ExtList.Append(std::move(comment));
  const Bytes file = Save(document);
  const auto block = file.begin() + 13;
  EXPECT_EQ(block[0], 0x21);
  EXPECT_EQ(block[1], 0xFE);
  EXPECT_EQ(block[2], 255);
  EXPECT_EQ(block[3 + 255], 45);
  EXPECT_EQ(Bytes(block + 3 + 255 + 46, block + 3 + 255 + 46 + 4), (Bytes{2, 'b', 'c', 0}));
}

// A document without frames says so, rather than blaming the version it cannot have.
TEST(Writer, SavingWithoutFramesFailsBeforeAnyByte) {
  TGIFImage document;
  std::vector<std::pair<TProgressStage, int>> progress;
  document.ProgressHandler = [&](TGIFImage&, TProgressStage stage, int percent,
                                 const std::string& message) {
    EXPECT_EQ(message, "Saving...");
    progress.push_back({stage, percent});
  };
  TMemoryStream stream;
  try {
    document.SaveToStream(stream);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Error(), TGifError{TGifErrorKind::NoFrames});
    EXPECT_STREQ(e.what(), "There are no frames: nothing was saved");
  }
  // Progress still reports Start and End at 0, though no byte reached the stream.
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_EQ(progress, (std::vector<std::pair<TProgressStage, int>>{{TProgressStage::Start, 0},
                                                                   {TProgressStage::End, 0}}));
}

TEST(Writer, ProgressPerFrame) {
  TGIFImage document;
  for (int i = 0; i < 3; ++i) AddFrame(document, 1, 1, 2);
  std::vector<std::pair<TProgressStage, int>> progress;
  document.ProgressHandler = [&](TGIFImage& sender, TProgressStage stage, int percent,
                                 const std::string&) {
    EXPECT_EQ(&sender, &document);
    progress.push_back({stage, percent});
  };
  Save(document);
  // Each of the 3 frames reports its share rounded to nearest: 1/3 is 33, 2/3 is 67, 3/3 is 100,
  // and End repeats the last value.
  EXPECT_EQ(progress, (std::vector<std::pair<TProgressStage, int>>{{TProgressStage::Start, 0},
                                                                   {TProgressStage::Running, 33},
                                                                   {TProgressStage::Running, 67},
                                                                   {TProgressStage::Running, 100},
                                                                   {TProgressStage::End, 100}}));
}

TEST(Writer, ShortColorTableWriteFails) {
  TGIFImage document;
  AddFrame(document, 1, 1, 2);
  // 6 + 7 + 10 = 23 bytes fit, so only 2 of the 6 table bytes are taken and the short write is
  // reported.
  TShortStream stream(25);  // header and descriptor fit, the table does not
  try {
    document.SaveToStream(stream);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

}  // namespace
}  // namespace quillon::testing

// Document and frame copies, and the extension reader they go through.
#include <gtest/gtest.h>

#include <cstring>

#include "gif/gif_image.h"
#include "support/gif_error.h"

namespace quillon {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the extension list out to memory so two frames' extensions can be compared byte for byte.
Bytes ExtensionBytes(const TGIFSubImage& frame) {
  TMemoryStream stream;
  frame.ExtList.SaveToStream(stream);
  return stream.Data();
}

// A recording: frame 0 with a loop and a control extension, later frames with a control
// extension each.
void BuildRecording(TGIFImage& document, int frames) {
  for (int i = 0; i < frames; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(&document);
    frame->ChangeBounds(i, 2 * i, 4, 3);
    for (int c = 0; c < 3; ++c)
      frame->LocalTable.AppendColor(MakeGIFColor(uint8_t(c), uint8_t(i), 9));
    for (size_t p = 0; p < frame->Pixels.size(); ++p)
      frame->Pixels[p] = uint8_t((p + size_t(i)) % 3);
    if (i == 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(*frame);
      loop->LoopCount = 7;
      frame->ExtList.Append(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetDelay(uint16_t(15 + i));
    control->ChangeDisposal(TDisposal(i % 3));
    if (i == 1) {
      // Only frame 1 gets a transparent index, so only its copy should report HasTransparency.
      control->UseTransparentIndex(2);
      control->MarkTransparent(true);
    }
    // The control extension is appended last, so it is the final ExtList entry. The copy's
    // ControlExtension must point at that entry of the copy's own list.
    frame->ExtList.Append(std::move(control));
    document.AddFrame(std::move(frame));
  }
}

TEST(DocumentCopy, CopiesFramesAndExtensions) {
  TGIFImage source;
  source.Header.GlobalTable.AppendColor(0x112233);
  source.Header.GlobalTable.SetSorted(true);
  source.Header.Screen.BackgroundIndex = 3;
  source.ColorReduction = TReductionMode::QuantizeWindows;
  source.DitherMode = TDitherMode::FloydSteinberg;
  source.ReductionBits = 5;
  source.EncoderKind = RunLengthEncoding;
  BuildRecording(source, 3);
  source.SetScreenWidth(40);

  TGIFImage copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.Width(), 40);
  EXPECT_EQ(copy.Height(), source.Height());
  EXPECT_EQ(copy.Header.Screen.BackgroundIndex, 3);
  EXPECT_TRUE(copy.Header.GlobalTable.Sorted());
  EXPECT_EQ(copy.Header.GlobalTable.ColorAt(0), 0x112233u);
  EXPECT_EQ(copy.ColorReduction, TReductionMode::QuantizeWindows);
  EXPECT_EQ(copy.DitherMode, TDitherMode::FloydSteinberg);
  // Reduction mode and dither carry over, but ReductionBits reads 8 and EncoderKind reads
  // LzwEncoding instead of the source's 5 and RunLengthEncoding.
  EXPECT_EQ(copy.ReductionBits, 8);
  EXPECT_EQ(copy.EncoderKind, LzwEncoding);

  ASSERT_EQ(copy.Frames.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TGIFSubImage& from = *source.Frames[i];
    const TGIFSubImage& to = *copy.Frames[i];
    // Each copied frame belongs to the copy, not to the source.
    EXPECT_EQ(to.Document(), &copy);
    EXPECT_EQ(to.Left(), from.Left());
    EXPECT_EQ(to.Top(), from.Top());
    EXPECT_EQ(to.Pixels, from.Pixels);
    EXPECT_EQ(to.LocalTable.Count(), 3);
    EXPECT_EQ(to.LocalTable[2], from.LocalTable[2]);
    EXPECT_EQ(to.HasTransparency, i == 1);
    ASSERT_EQ(to.ExtList.Count(), from.ExtList.Count());
    for (int e = 0; e < to.ExtList.Count(); ++e) {
      const auto& copied = *to.ExtList[e];
      const auto& original = *from.ExtList[e];
      // Each extension must be recreated as its own derived class, not as a base.
      EXPECT_EQ(typeid(copied), typeid(original));
    }
    EXPECT_EQ(ExtensionBytes(to), ExtensionBytes(from));
    EXPECT_EQ(to.ControlExtension, to.ExtList[to.ExtList.Count() - 1]);
  }
  EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop&>(*copy.Frames[0]->ExtList[0]).LoopCount, 7);

  // The copy is independent of its source.
  source.Frames[0]->Pixels[0] = 2;
  // Changing the source's pixel leaves the copy's pixel at 0, so the pixel data is not shared.
  EXPECT_EQ(copy.Frames[0]->Pixels[0], 0);

  TMemoryStream a, b;
  source.Frames[0]->Pixels[0] = 0;
  // With the pixel restored and the encoder matched to the copy's LzwEncoding, both documents
  // should save to identical bytes.
  source.EncoderKind = LzwEncoding;
  source.SaveToStream(a);
  copy.SaveToStream(b);
  EXPECT_EQ(a.Data(), b.Data());
}

TEST(DocumentCopy, ReportsProgressAndEndsWithoutHandlers) {
  TGIFImage source;
  BuildRecording(source, 3);
  std::vector<std::pair<TProgressStage, int>> progress;
  // The handler sits on the source, yet it receives the copy's progress.
  source.ProgressHandler = [&](TGIFImage&, TProgressStage stage, int percent,
                               const std::string& message) {
    EXPECT_EQ(message, "Copying...");
    progress.push_back({stage, percent});
  };
  TGIFImage copy;
  copy.WarningHandler = [](TGIFImage&, int, const std::string&) {};
  copy.CopyFrom(&source);
  // Three frames report 33, 67 and 100, which are one third, two thirds and all of 100 rounded,
  // between Start at 0 and End at 100.
  EXPECT_EQ(progress, (std::vector<std::pair<TProgressStage, int>>{{TProgressStage::Start, 0},
                                                                   {TProgressStage::Running, 33},
                                                                   {TProgressStage::Running, 67},
                                                                   {TProgressStage::Running, 100},
                                                                   {TProgressStage::End, 100}}));
  // Handlers are not carried over, and the copy's own warning handler is cleared as well; the
  // source keeps its handler.
  EXPECT_FALSE(copy.ProgressHandler);
  EXPECT_FALSE(copy.WarningHandler);
  EXPECT_TRUE(source.ProgressHandler);

  // A null source empties the document, and copying an empty document onto itself leaves it empty.
  copy.CopyFrom(nullptr);
  EXPECT_TRUE(copy.IsEmpty());
  copy.CopyFrom(&copy);
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(FrameCopy, EmptyFrameCopiesNothing) {
  TGIFImage document;
  TGIFSubImage empty(&document);
  empty.ExtList.Append(std::make_unique<TGIFGraphicControlExtension>(empty));
  TGIFSubImage copy(&document);
  copy.ChangeBounds(0, 0, 2, 2);
  // The source has no pixels, so the copy ends empty despite its 2 by 2 bounds, and it also drops
  // the source's control extension.
  copy.CopyFrom(&empty);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.ExtList.Count(), 0);
  EXPECT_EQ(copy.ControlExtension, nullptr);
}

TEST(FrameCopy, TextCommentAndUnknownApplicationBlocks) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  frame.ChangeBounds(0, 0, 1, 1);
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  // A 300-character line, an empty line and "end". The copy splits the long line into 255 and 45
  // characters and drops the empty one.
  comment->Lines = {std::string(300, 'x'), "", "end"};
  frame.ExtList.Append(std::move(comment));
  auto text = std::make_unique<TGIFTextExtension>(frame);
  // The copy must keep the third field, Width, at 300 and the last field, BackgroundIndex, at 6.
  text->Rec = {1, 2, 300, 4, 8, 16, 5, 6};
  text->Lines = {"hello"};
  frame.ExtList.Append(std::move(text));
  auto app = std::make_unique<TGIFUnknownAppExtension>(frame);
  // An application identifier is 8 bytes plus a 3-byte authentication code, the 11 bytes a GIF
  // application block header holds.
  std::memcpy(app->Identifier.AppId.data(), "XMP Data", 8);
  std::memcpy(app->Identifier.AuthCode.data(), "XMP", 3);
  app->RawBlocks.resize(2);
  app->RawBlocks[0].Data.assign(3, 1);
  // 255 bytes is the largest GIF sub-block, and it must come back whole.
  app->RawBlocks[1].Data.assign(255, 7);
  frame.ExtList.Append(std::move(app));

  TGIFSubImage copy(&document);
  copy.CopyFrom(&frame);
  ASSERT_EQ(copy.ExtList.Count(), 3);
  const auto& comments = dynamic_cast<TGIFCommentExtension&>(*copy.ExtList[0]);
  EXPECT_EQ(comments.Lines,
            (std::vector<std::string>{std::string(255, 'x'), std::string(45, 'x'), "end"}));
  const auto& texts = dynamic_cast<TGIFTextExtension&>(*copy.ExtList[1]);
  EXPECT_EQ(texts.Rec.Width, 300);
  EXPECT_EQ(texts.Rec.BackgroundIndex, 6);
  EXPECT_EQ(texts.Lines, std::vector<std::string>{"hello"});
  const auto& apps = dynamic_cast<TGIFUnknownAppExtension&>(*copy.ExtList[2]);
  EXPECT_EQ(std::memcmp(apps.Identifier.AppId.data(), "XMP Data", 8), 0);
  EXPECT_EQ(std::memcmp(apps.Identifier.AuthCode.data(), "XMP", 3), 0);
  ASSERT_EQ(apps.RawBlocks.size(), 2u);
  EXPECT_EQ(apps.RawBlocks[1].Data, Bytes(255, 7));
}

// Reads `bytes` as the extensions of a fresh frame.
struct ReadResult {
  // Message of the failure the load raised, empty when the load finished.
  std::string Error;
  std::vector<std::string> Warnings;
  int Extensions = 0;
  // Stream offset after the load; the tests compare it only when there was no error.
  size_t Position = 0;
};

ReadResult Read(const Bytes& bytes) {
  TGIFImage document;
  ReadResult result;
  // Warnings are collected rather than stopping the load, so a case can expect both warnings and
  // extensions.
  document.WarningHandler = [&](TGIFImage&, int, const std::string& message) {
    result.Warnings.push_back(message);
  };
  TGIFSubImage frame(&document);
  TMemoryStream stream(bytes);
  result.Error = ErrorOf([&] { frame.ExtList.LoadFromStream(stream, frame); });
  result.Extensions = frame.ExtList.Count();
  result.Position = stream.Position();
  return result;
}

TEST(ExtensionReader, StopsAtImageOrTrailerAndReportsDamage) {
  auto app = [](std::initializer_list<uint8_t> tail) {
    // Introducer 0x21, application label 0xFF, block size 11 and the NETSCAPE2.0 identifier make
    // 14 bytes before the tail.
    Bytes b = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    for (uint8_t byte : tail) b.push_back(byte);
    return b;
  };
  struct Case {
    const char* Name;
    Bytes Data;
    std::string Error;
    std::vector<std::string> Warnings;
    int Extensions;
    size_t Position;
  };
  // In the first case, a one-byte comment takes 5 bytes and the reader stops before the 0x2C image
  // separator, leaving the position at 5. The bad introducer keeps its empty comment and warns
  // without consuming 0x99. A short control block only warns, but a short comment fails.
  const Case cases[] = {
      {"stops before image", {0x21, 0xFE, 1, 'a', 0, 0x2C, 9}, "", {}, 1, 5},
      {"stops before trailer", {0x3B}, "", {}, 0, 0},
      {"empty data", {}, "", {}, 0, 0},
      {"bad introducer", {0x21, 0xFE, 0, 0x99}, "", {"Invalid extension introducer"}, 1, 3},
      {"unknown label", {0x21, 0x42, 0}, "Unknown extension type", {}, 0, 0},
      {"short control block", {0x21, 0xF9, 4, 0}, "", {"Premature end of data"}, 1, 4},
      {"short comment", {0x21, 0xFE, 5, 'a'}, "Premature end of data", {}, 0, 0},
      {"loop", app({3, 1, 5, 0, 0}), "", {}, 1, 19},
      {"loop sub-block too small", app({2, 1, 5, 0}), "Invalid GIF data", {}, 0, 0},
      {"buffer sub-block too small", app({4, 2, 1, 2, 3, 0}), "Invalid GIF data", {}, 0, 0},
      {"application block too small",
       {0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
       "Unsupported Application Extension block size",
       {},
       0,
       0},
      {"short form identifier",
       {0x21, 0xFF, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 7, 7, 0},
       "",
       {},
       1,
       17},
  };
  // The loop tail (a 3-byte sub-block of 1, 5, 0 plus a terminator) adds 5 bytes to the 14-byte
  // header, hence position 19. The 10-byte identifier case takes 13 header bytes plus a 2-byte
  // sub-block and a terminator, hence 17.
  for (const Case& c : cases) {
    const ReadResult result = Read(c.Data);
    EXPECT_EQ(result.Error, c.Error) << c.Name;
    EXPECT_EQ(result.Warnings, c.Warnings) << c.Name;
    EXPECT_EQ(result.Extensions, c.Extensions) << c.Name;
    // After a failure the position is left unchecked.
    if (c.Error.empty()) {
      EXPECT_EQ(result.Position, c.Position) << c.Name;
    }
  }
}

TEST(ExtensionReader, ResolvesApplicationClasses) {
  TGIFImage document;
  TGIFSubImage frame(&document);
  // ANIMEXTS1.0 with the sub-block 1, 2, 1 is read as a loop whose count is 2 + 1 × 256 = 258. The
  // other identifier becomes an unknown application extension holding its single one-byte
  // sub-block.
  Bytes bytes = {0x21, 0xFF, 0x0B, 'A', 'N', 'I', 'M', 'E',  'X',  'T',  'S', '1',
                 '.',  '0',  3,    1,   2,   1,   0,   0x21, 0xFF, 0x0B, 'O', 't',
                 'h',  'e',  'r',  'A', 'p', 'p', '1', '.',  '0',  1,    42,  0};
  TMemoryStream stream(bytes);
  frame.ExtList.LoadFromStream(stream, frame);
  ASSERT_EQ(frame.ExtList.Count(), 2);
  EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop&>(*frame.ExtList[0]).LoopCount, 258);
  EXPECT_EQ(dynamic_cast<TGIFUnknownAppExtension&>(*frame.ExtList[1]).RawBlocks.size(), 1u);
}

}  // namespace
}  // namespace quillon

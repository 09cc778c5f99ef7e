// Reads back extension blocks in the form the document writes them; frame copies go through it.
#include <cstring>
#include <utility>
#include <vector>

#include "gif/gif_image.h"

namespace quillon {

namespace {

// An extension class as the reader sees it: how to make one, and how the bytes after its label
// refine it to a more specific class.
struct TExtensionClass {
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage& owner);
  const TExtensionClass* (*ResolveClass)(TMemoryStream& stream);
};

template <class T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage& owner) {
  return std::make_unique<T>(owner);
}

template <const TExtensionClass* Self>
const TExtensionClass* ResolveToSelf(TMemoryStream&) {
  return Self;
}

const TExtensionClass* ResolveApplication(TMemoryStream& stream);
const TExtensionClass* ResolveNSLoop(TMemoryStream& stream);
const TExtensionClass* ResolveUnknownApp(TMemoryStream& stream);

extern const TExtensionClass kTextClass;
extern const TExtensionClass kGraphicControlClass;
extern const TExtensionClass kCommentClass;
extern const TExtensionClass kApplicationClass;
extern const TExtensionClass kNSLoopClass;
extern const TExtensionClass kUnknownAppClass;

const TExtensionClass kTextClass{Make<TGIFTextExtension>, ResolveToSelf<&kTextClass>};
const TExtensionClass kGraphicControlClass{Make<TGIFGraphicControlExtension>,
                                           ResolveToSelf<&kGraphicControlClass>};
const TExtensionClass kCommentClass{Make<TGIFCommentExtension>, ResolveToSelf<&kCommentClass>};
// A bare application block that names no known application is kept raw.
const TExtensionClass kApplicationClass{Make<TGIFUnknownAppExtension>, ResolveApplication};
const TExtensionClass kNSLoopClass{Make<TGIFAppExtNSLoop>, ResolveNSLoop};
const TExtensionClass kUnknownAppClass{Make<TGIFUnknownAppExtension>, ResolveUnknownApp};

// Label byte -> class.
const TExtensionClass* ClassForLabel(uint8_t label) {
  static const std::vector<std::pair<uint8_t, const TExtensionClass*>> registry = {
      {kPlainTextLabel, &kTextClass},
      {kGraphicControlLabel, &kGraphicControlClass},
      {kCommentLabel, &kCommentClass},
      {kApplicationLabel, &kApplicationClass},
  };
  for (auto it = registry.rbegin(); it != registry.rend(); ++it)
    if (it->first == label) return it->second;
  return nullptr;
}

// The 11-byte application identifier -> class.
const TExtensionClass* ClassForIdentifier(const uint8_t* identifier) {
  static const std::vector<std::pair<const char*, const TExtensionClass*>> registry = {
      {"NETSCAPE2.0", &kNSLoopClass},
      {"ANIMEXTS1.0", &kNSLoopClass},
  };
  for (auto it = registry.rbegin(); it != registry.rend(); ++it)
    if (std::memcmp(it->first, identifier, 11) == 0) return it->second;
  return nullptr;
}

// The application classes look at the identifier's size byte: 11 names the application, 10 is an
// old short form kept raw; anything else leaves the class as it is.
const TExtensionClass* ResolveAppFrom(TMemoryStream& stream, const TExtensionClass* self) {
  const size_t start = stream.Position();
  uint8_t size;
  if (!stream.ReadByte(size)) return nullptr;
  if (size == 11) {
    uint8_t identifier[11];
    if (stream.Read(identifier, 11) == 11) {
      const TExtensionClass* known = ClassForIdentifier(identifier);
      return known ? known : &kUnknownAppClass;
    }
  } else if (size == 10) {
    uint8_t identifier[10];
    return stream.Read(identifier, 10) == 10 ? &kUnknownAppClass : nullptr;
  }
  stream.Seek(start);
  return self;
}

const TExtensionClass* ResolveApplication(TMemoryStream& stream) {
  return ResolveAppFrom(stream, &kApplicationClass);
}
const TExtensionClass* ResolveNSLoop(TMemoryStream& stream) {
  return ResolveAppFrom(stream, &kNSLoopClass);
}
const TExtensionClass* ResolveUnknownApp(TMemoryStream& stream) {
  return ResolveAppFrom(stream, &kUnknownAppClass);
}

}  // namespace

void TGIFExtensionList::LoadFromStream(TMemoryStream& stream, TGIFSubImage& owner) {
  uint8_t introducer;
  if (!stream.ReadByte(introducer)) return;
  while (introducer != kImageSeparator && introducer != kTrailerByte) {
    if (introducer != kExtensionIntroducer) {
      owner.ReportWarning(gif_messages::kInvalidIntroducer);
      stream.Seek(stream.Position() - 1);
      return;
    }
    const size_t labelAt = stream.Position();
    uint8_t label = 0;
    const TExtensionClass* cls = stream.ReadByte(label) ? ClassForLabel(label) : nullptr;
    while (cls) {
      const TExtensionClass* refined = cls->ResolveClass(stream);
      if (refined == cls) break;
      cls = refined;
    }
    if (!cls) throw GIFException(gif_messages::kUnknownExtension);
    stream.Seek(labelAt - 1);

    std::unique_ptr<TGIFExtension> extension = cls->Create(owner);
    extension->LoadFromStream(stream);
    Append(std::move(extension));

    if (!stream.ReadByte(introducer)) return;
  }
  stream.Seek(stream.Position() - 1);
}

}  // namespace quillon

// A stand-in for xdg-desktop-portal's ScreenCast on a private session bus: it answers
// CreateSession, SelectSources, Start (through Request objects' Response signals, as the real
// portal does) and OpenPipeWireRemote, and plays the test pictures on a real PipeWire node.
// Usage: fake_screencast_portal FOLDER WIDTH HEIGHT. It writes FOLDER/ready once it owns the
// portal's name, FOLDER/restore-token with the token SelectSources brought and
// FOLDER/cursor-mode with the cursor mode it asked for ("none"); it refuses any token but the one
// it gave. It offers the cursor modes in FOLDER/cursor-modes (by default hidden and embedded).
// When FOLDER/stop appears it ends the node played so far (the user stopped sharing) and removes
// the file.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "picture_sequence.h"

namespace {

using namespace quillon::testing;

// Marshalled as a D-Bus (ii) structure; it carries a stream's position or size.
struct TPair {
  int First = 0, Second = 0;
};
// One entry of Start's streams list, marshalled as (ua{sv}): the PipeWire node id and its
// properties.
struct TStream {
  uint Node = 0;
  QVariantMap Properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const TPair& pair) {
  out.beginStructure();
  out << pair.First << pair.Second;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, TPair& pair) {
  in.beginStructure();
  in >> pair.First >> pair.Second;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const TStream& stream) {
  out.beginStructure();
  out << stream.Node << stream.Properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, TStream& stream) {
  in.beginStructure();
  in >> stream.Node >> stream.Properties;
  in.endStructure();
  return in;
}

}  // namespace

// These let QVariant hold the structures; main registers their D-Bus marshalling before any reply
// is built.
Q_DECLARE_METATYPE(TPair)
Q_DECLARE_METATYPE(TStream)

namespace {

// The PipeWire node: drives itself at 30 pictures a second, each the next of the sequence.
struct TVideoNode {
  pw_thread_loop* Loop = nullptr;
  pw_context* Context = nullptr;
  pw_core* Core = nullptr;
  pw_stream* Stream = nullptr;
  spa_hook Listener{};
  // Fires on the PipeWire loop and triggers one process cycle per tick; it is armed only while the
  // stream is streaming.
  spa_source* Timer = nullptr;
  int Width = 0, Height = 0;
  // Index of the next picture, wrapping at kPictureCount.
  int Number = 0;
  // Written on the PipeWire thread and read by the D-Bus side. It is SPA_ID_INVALID until the
  // stream reaches paused or streaming, and again during Replace.
  std::atomic<uint32_t> Node{SPA_ID_INVALID};

  // Runs on the PipeWire thread for each triggered cycle and fills the first plane row by row, 4
  // bytes per pixel to match BGRx. At 1280 x 800 the stride is 5120 and the chunk size is
  // 4,096,000. When there is no mapped memory, the buffer goes back empty and the picture index
  // stays where it was.
  static void OnProcess(void* data) {
    auto& d = *static_cast<TVideoNode*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(d.Stream);
    if (!buffer) return;
    spa_data& plane = buffer->buffer->datas[0];
    if (plane.data) {
      const int stride = d.Width * 4;
      auto* bits = static_cast<uint8_t*>(plane.data);
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) PicturePixel(d.Number, x, y, bits + y * stride + x * 4);
      plane.chunk->offset = 0;
      plane.chunk->stride = stride;
      plane.chunk->size = stride * d.Height;
      d.Number = (d.Number + 1) % kPictureCount;
    }
    pw_stream_queue_buffer(d.Stream, buffer);
  }

  // Every state change first stops the timer, and only the streaming state restarts it with a 33
  // ms period, so pictures are produced only while a consumer streams.
  static void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto& d = *static_cast<TVideoNode*>(data);
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING)
      d.Node = pw_stream_get_node_id(d.Stream);
    pw_loop_update_timer(pw_thread_loop_get_loop(d.Loop), d.Timer, nullptr, nullptr, false);
    if (state == PW_STREAM_STATE_STREAMING) {
      timespec period{0, 33'000'000};
      pw_loop_update_timer(pw_thread_loop_get_loop(d.Loop), d.Timer, &period, &period, false);
    }
  }

  // Answers a negotiated format by asking for 2 to 8 buffers, 4 preferred, each a single block
  // sized for one whole BGRx picture. Other params and a cleared format are ignored.
  static void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto& d = *static_cast<TVideoNode*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    uint8_t podBuffer[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
    const spa_pod* buffers[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(d.Width * d.Height * 4), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(d.Width * 4)))};
    pw_stream_update_params(d.Stream, buffers, 1);
  }

  // Sets up a PipeWire thread loop, connects to the daemon and creates the stream. Everything
  // after the loop starts runs under its lock, because callbacks may already run on that thread.
  // Returns false when starting the loop, connecting to the daemon or connecting the stream fails.
  bool Start() {
    pw_init(nullptr, nullptr);
    Loop = pw_thread_loop_new("fake-portal", nullptr);
    Context = pw_context_new(pw_thread_loop_get_loop(Loop), nullptr, 0);
    if (pw_thread_loop_start(Loop) < 0) return false;
    pw_thread_loop_lock(Loop);
    Core = pw_context_connect(Context, nullptr, 0);
    if (!Core) {
      pw_thread_loop_unlock(Loop);
      return false;
    }
    // The timer is added disarmed here; OnStateChanged arms it.
    Timer = pw_loop_add_timer(
        pw_thread_loop_get_loop(Loop),
        [](void* data, uint64_t) {
          pw_stream_trigger_process(static_cast<TVideoNode*>(data)->Stream);
        },
        this);
    const bool connected = Connect();
    pw_thread_loop_unlock(Loop);
    return connected;
  }

  // Ends the node, as a desktop does when the user stops sharing, and plays on a new one.
  void Replace() {
    // Cleared first so that a Start reply during the switch does not hand out the ending node; the
    // new id arrives through OnStateChanged.
    Node = SPA_ID_INVALID;
    pw_thread_loop_lock(Loop);
    // The timer is stopped and the listener removed before the stream is destroyed, so no callback
    // reaches the destroyed stream.
    pw_loop_update_timer(pw_thread_loop_get_loop(Loop), Timer, nullptr, nullptr, false);
    spa_hook_remove(&Listener);
    pw_stream_destroy(Stream);
    Connect();
    pw_thread_loop_unlock(Loop);
  }

  // With the loop locked.
  bool Connect() {
    Stream = pw_stream_new(Core, "quillon-test-pictures",
                           pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
    // Built once and shared by every stream; each stream's object arrives as the listener's data.
    static pw_stream_events events = [] {
      pw_stream_events e{};
      e.version = PW_VERSION_STREAM_EVENTS;
      e.state_changed = OnStateChanged;
      e.param_changed = OnParamChanged;
      e.process = OnProcess;
      return e;
    }();
    pw_stream_add_listener(Stream, &Listener, &events, this);
    uint8_t podBuffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
    const spa_rectangle size = SPA_RECTANGLE(uint32_t(Width), uint32_t(Height));
    const spa_fraction rate = SPA_FRACTION(30, 1);
    // Offers exactly one format: raw BGRx video at Width x Height and 30 pictures a second.
    const spa_pod* formats[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)))};
    // As driver, the stream sets its own pace through the timer. Mapped buffers give OnProcess
    // writable memory in plane.data.
    return pw_stream_connect(Stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                             pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
                             formats, 1) >= 0;
  }
};

// A new connection to the PipeWire daemon, for OpenPipeWireRemote.
int ConnectToPipeWire() {
  // Prefers PIPEWIRE_RUNTIME_DIR, then XDG_RUNTIME_DIR; with neither, the path becomes
  // "/pipewire-0". Returns a connected socket, or -1.
  const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
  if (!folder) folder = std::getenv("XDG_RUNTIME_DIR");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/pipewire-0", folder ? folder : "");
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The restore token Start hands out.
constexpr const char* kToken = "fake-token-1";

// Registered with SubPath, so it receives every call under /org/freedesktop/portal/desktop,
// including session and request paths, and replies by hand instead of through a declared
// interface.
class TFakeScreenCast : public QDBusVirtualObject {
 public:
  TFakeScreenCast(TVideoNode& node, std::string folder) : node_(node), folder_(std::move(folder)) {}

  QString introspect(const QString&) const override { return {}; }

  // Property reads, Session calls and OpenPipeWireRemote get a direct reply. CreateSession,
  // SelectSources and Start get a request object path, followed by a Response signal on that path
  // carrying code 0 and the results. A refused SelectSources gets an error reply and no signal.
  // Returning false for any other member leaves it unhandled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    QDBusConnection bus(connection);
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
      // Properties.Get carries the interface name first and the property name second.
      const QString name = args.value(1).toString();
      const uint value = name == QLatin1String("version")     ? 4
                         : name.startsWith("AvailableCursor") ? CursorModes()
                                                              : 1;
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session")) {
      bus.send(message.createReply());
      return true;
    }
    // The portal methods take their options dictionary as the last argument.
    const QVariantMap options =
        args.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(args.last());
    // A unique sender name such as :1.42 becomes 1_42, so the request path ends in /request/1_42/
    // followed by the caller's handle_token.
    const QString sender = message.service().mid(1).replace('.', '_');
    const QString request = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                            options.value("handle_token").toString();
    QVariantMap results;
    if (member == QLatin1String("CreateSession")) {
      results["session_handle"] = "/org/freedesktop/portal/desktop/session/" + sender + "/" +
                                  options.value("session_handle_token").toString();
    } else if (member == QLatin1String("SelectSources")) {
      const QString token = options.value("restore_token").toString();
      // Written before any check, so a refused call still records the token it brought.
      std::ofstream(folder_ + "/restore-token") << token.toStdString();
      // As the real portal: a cursor mode it does not offer is refused.
      const QVariant cursor = options.value("cursor_mode");
      std::ofstream(folder_ + "/cursor-mode")
          << (cursor.isValid() ? std::to_string(cursor.toUInt()) : "none");
      // Cursor modes are bit flags. With the default offer of 3, mode 4 gives 4 & 3 = 0 and is
      // refused, while 1 or 2 passes.
      if (cursor.isValid() && !(cursor.toUInt() & CursorModes())) {
        bus.send(
            message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs",
                                     QString("Unavailable cursor mode %1").arg(cursor.toUInt())));
        return true;
      }
      // Only the token it gave is known to it.
      if (!token.isEmpty() && token != QLatin1String(kToken)) {
        bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                          QStringLiteral("unknown restore token")));
        return true;
      }
    } else if (member == QLatin1String("Start")) {
      // load reads the id the PipeWire thread set; after a stop it may be SPA_ID_INVALID until the
      // new node is up.
      TStream stream{node_.Node.load(), {}};
      const TPlace place = Place();
      if (place.Placed)
        stream.Properties["position"] = QVariant::fromValue(TPair{place.X, place.Y});
      stream.Properties["size"] = QVariant::fromValue(TPair{place.Width, place.Height});
      stream.Properties["source_type"] = uint(1);
      results["streams"] = QVariant::fromValue(QList<TStream>{stream});
      results["restore_token"] = QLatin1String(kToken);
    } else if (member == QLatin1String("OpenPipeWireRemote")) {
      // Each caller gets a new socket to the daemon, separate from the video node's connection.
      const int fd = ConnectToPipeWire();
      bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
      // The local descriptor is closed after sending, because the reply holds its own copy.
      if (fd >= 0) close(fd);
      return true;
    } else {
      return false;
    }
    // The reply with the request path goes out before the Response signal on that path.
    bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response =
        QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    response << uint(0) << results;
    bus.send(response);
    return true;
  }

 private:
  // The cursor modes offered: FOLDER/cursor-modes when there is one, else hidden and embedded.
  uint CursorModes() const {
    // Stays 3 when the file is missing.
    uint modes = 3;
    std::ifstream(folder_ + "/cursor-modes") >> modes;
    return modes;
  }

  struct TPlace {
    bool Placed = true;
    int X = 0, Y = 0, Width = 0, Height = 0;
  };
  // The monitor's logical place and size: FOLDER/place ("X Y WIDTH HEIGHT", or "unplaced WIDTH
  // HEIGHT" to leave out the position) when there is one, else (0, 0) at the pictures' size.
  TPlace Place() const {
    // Starts as placed at (0, 0) with the node's size, so a missing or empty file yields exactly
    // that.
    TPlace place{true, 0, 0, node_.Width, node_.Height};
    std::ifstream in(folder_ + "/place");
    std::string first;
    if (!(in >> first)) return place;
    // "unplaced 640 400" sets only the size and leaves X and Y at 0, while "100 50 1280 800" sets
    // all four numbers.
    if (first == "unplaced") {
      place.Placed = false;
      in >> place.Width >> place.Height;
    } else {
      place.X = std::atoi(first.c_str());
      in >> place.Y >> place.Width >> place.Height;
    }
    return place;
  }

  TVideoNode& node_;
  std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
  // WIDTH and HEIGHT must parse to positive numbers; atoi turns non-numbers into 0, which this
  // check refuses.
  if (argc != 4 || std::atoi(argv[2]) <= 0 || std::atoi(argv[3]) <= 0) {
    std::fprintf(stderr, "usage: fake_screencast_portal FOLDER WIDTH HEIGHT\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  // Registered before any D-Bus traffic, so TPair, TStream and their list can be marshalled in
  // replies.
  qDBusRegisterMetaType<TPair>();
  qDBusRegisterMetaType<TStream>();
  qDBusRegisterMetaType<QList<TStream>>();
  TVideoNode node;
  node.Width = std::atoi(argv[2]);
  node.Height = std::atoi(argv[3]);
  if (!node.Start()) {
    std::fprintf(stderr, "fake portal: no PipeWire\n");
    return 1;
  }
  // Waits up to 200 × 25 ms = 5 s for the stream to report its node id.
  for (int tries = 0; node.Node == SPA_ID_INVALID && tries < 200; ++tries) usleep(25000);
  if (node.Node == SPA_ID_INVALID) {
    std::fprintf(stderr, "fake portal: the video node did not appear\n");
    return 1;
  }
  const std::string folder = argv[1];
  TFakeScreenCast portal(node, folder);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object is registered before the name is taken, so no call can arrive before something is
  // there to answer it.
  if (!bus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal,
                                 QDBusConnection::SubPath) ||
      !bus.registerService("org.freedesktop.portal.Desktop")) {
    std::fprintf(stderr, "fake portal: cannot take the portal's name\n");
    return 1;
  }
  // Written last, because TFakePortalSession waits for this file; when it appears, the portal
  // already owns its name and has a node.
  std::ofstream(folder + "/ready") << node.Node << '\n';
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&] {
    // remove succeeds only if the file existed, so each stop file triggers one Replace and is gone
    // afterwards.
    if (std::remove((folder + "/stop").c_str()) == 0) node.Replace();
  });
  stopWatch.start(100);
  return app.exec();
}

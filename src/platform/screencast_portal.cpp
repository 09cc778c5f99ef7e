/*
 * Drives the desktop portal's ScreenCast interface over the session bus to get a PipeWire remote
 * for one monitor. Start reads the restore token. StartWith then runs CreateSession, SelectSources
 * and Start, each through CallRequest, which waits for the Request object's Response signal, and
 * ends with OpenPipeWireRemote. The handle in session_ is shared by these calls and by
 * CloseSession. A token that the portal refuses is deleted and the sequence runs once more without
 * it.
 */
#include "platform/screencast_portal.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <fstream>
#include <optional>

#include "shared/safe_replace.h"

namespace quillon {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr int kCallTimeoutMs = 5000;
// Start may show the user a dialog.
constexpr int kStartTimeoutMs = 120000;

constexpr uint kMonitorSource = 1;
constexpr uint kHiddenCursor = 1;
constexpr uint kEmbeddedCursor = 2;
constexpr uint kMetadataCursor = 4;
constexpr uint kPersistUntilRevoked = 2;
// A restore token is a short text; a longer file holds none.
constexpr size_t kLongestToken = 4096;

// Code starts nonzero, so a Response that never arrives reads as a failure to callers that test
// only Code.
struct TResponse {
  bool Answered = false;
  uint Code = 2;
  QVariantMap Results;
};

// Catches the Response signal of one portal Request.
class TRequestWaiter : public QObject {
  Q_OBJECT
 public:
  TResponse Response;
  QEventLoop Loop;

 public slots:
  void OnResponse(uint code, const QVariantMap& results) {
    Response = {true, code, results};
    Loop.quit();
  }
};

// Of the cursor modes the portal offers: the cursor drawn into the pictures, else none, else
// beside them (not drawn here); nothing to ask when it names none of them.
std::optional<uint> CursorModeFrom(uint offered) {
  // The order sets the preference: offered 3 (hidden and embedded) picks embedded, 2, and offered
  // 4 picks the metadata mode.
  for (uint mode : {kEmbeddedCursor, kHiddenCursor, kMetadataCursor})
    if (offered & mode) return mode;
  return std::nullopt;
}

QVariant Property(QDBusConnection& bus, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({kScreenCast, name});
  const QDBusMessage reply = bus.call(get, QDBus::Block, kCallTimeoutMs);
  // An error or an empty reply gives an invalid QVariant, which Offered and Start read as no
  // portal.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first().value<QDBusVariant>().variant();
}

// Calls a ScreenCast method that answers through a Request object and waits for its Response.
TResponse CallRequest(QDBusConnection& bus, const QString& method, QVariantList arguments,
                      QVariantMap options, int timeoutMs, std::string& problem) {
  // The counter gives each request a different handle_token within the process, and so a different
  // Request path.
  static int requests = 0;
  const QString token = QStringLiteral("quillon%1").arg(++requests);
  options[QStringLiteral("handle_token")] = token;
  // The Request path is built from the caller's unique bus name without its colon and with dots
  // turned into underscores: ':1.42' with token 'quillon3' gives .../request/1_42/quillon3.
  const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  TRequestWaiter waiter;
  // Listening before the call, so an early Response is not missed.
  bus.connect(kService, path, QStringLiteral("org.freedesktop.portal.Request"),
              QStringLiteral("Response"), &waiter, SLOT(OnResponse(uint, QVariantMap)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
  arguments << options;
  call.setArguments(arguments);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    problem = "the screen-cast portal refused " + method.toStdString() + " (" +
              reply.errorMessage().toStdString() + ")";
    return {};
  }
  // The Response may already have arrived during the blocking call. Only when it has not does the
  // local loop run, and either the Response or the timeout ends it.
  if (!waiter.Response.Answered) {
    QTimer::singleShot(timeoutMs, &waiter.Loop, &QEventLoop::quit);
    waiter.Loop.exec();
  }
  bus.disconnect(kService, path, QStringLiteral("org.freedesktop.portal.Request"),
                 QStringLiteral("Response"), &waiter, SLOT(OnResponse(uint, QVariantMap)));
  // Code 1 is taken as the user cancelling, and any other nonzero code as a refusal. The Response
  // itself is returned in every case.
  if (!waiter.Response.Answered)
    problem = "the screen-cast portal did not answer " + method.toStdString();
  else if (waiter.Response.Code == 1)
    problem = "screen sharing was cancelled";
  else if (waiter.Response.Code != 0)
    problem = "the screen-cast portal refused " + method.toStdString();
  return waiter.Response;
}

// The first stream of Start's results: a(ua{sv}) with the node and its place.
bool ReadFirstStream(const QVariant& streams, TScreenCast& cast) {
  if (!streams.canConvert<QDBusArgument>()) return false;
  const QDBusArgument argument = streams.value<QDBusArgument>();
  argument.beginArray();
  bool found = false;
  if (!argument.atEnd()) {
    QVariantMap properties;
    argument.beginStructure();
    argument >> cast.Node >> properties;
    argument.endStructure();
    const auto pair = [&](const char* key, int& first, int& second) {
      const QVariant value = properties.value(QString::fromLatin1(key));
      if (!value.canConvert<QDBusArgument>()) return false;
      const QDBusArgument inner = value.value<QDBusArgument>();
      inner.beginStructure();
      inner >> first >> second;
      inner.endStructure();
      return true;
    };
    int x = 0, y = 0;
    // Position and size are read only when present. Otherwise X and Y of Place stay unset and its
    // size stays 0.
    if (pair("position", x, y)) {
      cast.Place.X = x;
      cast.Place.Y = y;
    }
    pair("size", cast.Place.Width, cast.Place.Height);
    found = true;
  }
  // The other streams are not read: one monitor was asked for.
  return found;
}

// The token kept in `file`, or nothing when there is none that could be one.
std::string ReadToken(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // One byte more than kLongestToken is read, so a longer file shows as too long: a 5000-byte file
  // yields 4097 bytes and no token. A missing file reads nothing and gives an empty token.
  std::string text(kLongestToken + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  if (text.size() > kLongestToken) return {};
  // Only the first line is the token, which drops the newline that WriteToken appends.
  return text.substr(0, text.find('\n'));
}

void WriteToken(const std::string& file, const std::string& token) {
  // The file is replaced as a whole with mode 0600, and the change is committed only when the
  // whole line was written.
  TSafeReplace out(file, TPublish::Replace, 0600);
  const std::string line = token + "\n";
  if (out.Opened() && out.Write(line.data(), line.size())) out.Commit();
}

}  // namespace

TScreenCastPortal::TScreenCastPortal(std::string tokenFile) : tokenFile_(std::move(tokenFile)) {}

TScreenCastPortal::~TScreenCastPortal() {
  CloseSession();
}

void TScreenCastPortal::CloseSession() {
  // Without a handle nothing is open. Clearing the handle afterwards makes a second call do
  // nothing.
  if (session_.empty()) return;
  QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(kService, QString::fromStdString(session_),
                                     QStringLiteral("org.freedesktop.portal.Session"),
                                     QStringLiteral("Close")),
      QDBus::NoBlock);
  session_.clear();
}

bool TScreenCastPortal::Offered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && Property(bus, QStringLiteral("AvailableCursorModes")).isValid();
}

std::optional<TScreenCast> TScreenCastPortal::Start(std::string& problem) {
  // Reset first, so that a failure before SelectSources is not reported as a cancel.
  cancelled_ = false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    problem = "no D-Bus session bus";
    return std::nullopt;
  }
  const QVariant cursorModes = Property(bus, QStringLiteral("AvailableCursorModes"));
  if (!cursorModes.isValid()) {
    problem = "no screen-cast portal";
    return std::nullopt;
  }
  const uint version = Property(bus, QStringLiteral("version")).toUInt();
  const std::optional<uint> cursorMode = CursorModeFrom(cursorModes.toUInt());
  // Sessions are restored from version 4 on.
  const std::string token = version >= 4 ? ReadToken(tokenFile_) : std::string();
  bool tokenRefused = false;
  std::optional<TScreenCast> cast = StartWith(token, version, cursorMode, tokenRefused, problem);
  // Only a refusal made with a token gets a second try. A cancel, or a failure without a token, is
  // returned as it is.
  if (!cast && tokenRefused) {
    // A token the portal no longer takes, or junk: without it, the user is asked again.
    ::unlink(tokenFile_.c_str());
    // The first try's session is closed before a new one is created, so the retry does not leave
    // it open.
    CloseSession();
    problem.clear();
    cast = StartWith({}, version, cursorMode, tokenRefused, problem);
  }
  return cast;
}

std::optional<TScreenCast> TScreenCastPortal::StartWith(const std::string& token, uint32_t version,
                                                        std::optional<uint32_t> cursorMode,
                                                        bool& tokenRefused, std::string& problem) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const TResponse created =
      CallRequest(bus, QStringLiteral("CreateSession"), {},
                  {{QStringLiteral("session_handle_token"), QStringLiteral("quillon")}},
                  kCallTimeoutMs, problem);
  // Also true when CreateSession got no answer, since an unanswered Response keeps its nonzero
  // default code.
  if (created.Code != 0) return std::nullopt;
  // The handle is kept before anything else can fail, so the retry in Start and the destructor can
  // close this session.
  session_ = created.Results.value(QStringLiteral("session_handle")).toString().toStdString();
  const QDBusObjectPath session(QString::fromStdString(session_));

  QVariantMap selection{{QStringLiteral("types"), kMonitorSource},
                        {QStringLiteral("multiple"), false}};
  // A mode the portal does not offer makes it refuse the whole selection.
  if (cursorMode) selection[QStringLiteral("cursor_mode")] = *cursorMode;
  if (version >= 4) selection[QStringLiteral("persist_mode")] = kPersistUntilRevoked;
  if (!token.empty()) selection[QStringLiteral("restore_token")] = QString::fromStdString(token);
  const TResponse selected =
      CallRequest(bus, QStringLiteral("SelectSources"), {QVariant::fromValue(session)}, selection,
                  kCallTimeoutMs, problem);
  // Code 1 counts as a cancel and not as a refused token, so a user who cancels does not lose the
  // token and is not asked again at once.
  if (selected.Code != 0) {
    tokenRefused = !token.empty() && selected.Code != 1;
    cancelled_ = selected.Code == 1;
    return std::nullopt;
  }

  // The empty string is the parent-window argument. The long timeout is used because the user may
  // be choosing a monitor.
  const TResponse started =
      CallRequest(bus, QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {},
                  kStartTimeoutMs, problem);
  if (started.Code != 0) {
    cancelled_ = started.Code == 1;
    return std::nullopt;
  }
  TScreenCast cast;
  // A Start that lists no stream fails even though the portal answered 0.
  if (!ReadFirstStream(started.Results.value(QStringLiteral("streams")), cast)) {
    problem = "the screen-cast portal gave no stream";
    return std::nullopt;
  }
  const QString newToken = started.Results.value(QStringLiteral("restore_token")).toString();
  // The token is saved right after Start and before OpenPipeWireRemote, so it is kept even if the
  // remote cannot be opened.
  if (!newToken.isEmpty()) WriteToken(tokenFile_, newToken.toStdString());

  QDBusMessage open = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                     QStringLiteral("OpenPipeWireRemote"));
  open.setArguments({QVariant::fromValue(session), QVariantMap()});
  const QDBusMessage remote = bus.call(open, QDBus::Block, kCallTimeoutMs);
  const QDBusUnixFileDescriptor fd =
      remote.arguments().isEmpty() ? QDBusUnixFileDescriptor()
                                   : remote.arguments().first().value<QDBusUnixFileDescriptor>();
  if (remote.type() != QDBusMessage::ReplyMessage || !fd.isValid()) {
    problem = "the screen-cast portal gave no PipeWire connection";
    return std::nullopt;
  }
  // QDBusUnixFileDescriptor closes its descriptor when it is destroyed, so the caller receives a
  // duplicate that it owns and must close.
  cast.Fd = dup(fd.fileDescriptor());
  return cast;
}

}  // namespace quillon

#include "screencast_portal.moc"

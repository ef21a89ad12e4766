/*
 * Checks that one process per folder serves as the instance and that later launches hand it their
 * request over a local socket. Served plays the running instance inside the test process,
 * RawClient sends it hand-made bytes, and launch() starts a helper program as a real second
 * process. Server and clients here share one thread, so waits go through waitFor, which keeps the
 * event loop turning; a blocking wait would stop the server from answering. The cases cover
 * crashes, races, bad input, file permissions and a silent peer.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/tests/qt_app.h"
#include "program_path.h"

using namespace ostrel::platform;
using ostrel::testing::waitFor;

namespace {

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// A client that writes raw bytes and reads whatever comes back, without blocking the server that
// runs in this same thread.
struct RawClient {
  QLocalSocket socket;
  QByteArray in;

  explicit RawClient(const QString& path) {
    QObject::connect(&socket, &QLocalSocket::readyRead, [this] { in += socket.readAll(); });
    socket.connectToServer(path);
  }
  bool connected() { return waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }); }
  // A frame is a four-byte big-endian length followed by that many bytes: a header of 16 makes the
  // reply whole at 20 bytes. The first test keeps the length from being read before all four bytes
  // are in.
  bool whole() const {
    return in.size() >= 4 && in.size() - 4 >= static_cast<qsizetype>(qFromBigEndian<quint32>(in.constData()));
  }
  // The reply frame, once the server has sent all of it.
  std::optional<QJsonObject> reply() {
    // Gives nothing when no whole frame came within waitFor's default five seconds.
    if (!waitFor([&] { return whole(); })) return std::nullopt;
    return QJsonDocument::fromJson(in.mid(4)).object();
  }
};

// The running instance in the test's own process, which records each request its handler gets. The
// folder is declared first because the instance is built from its path, and so it also outlives
// the instance.
struct Served {
  QTemporaryDir dir;
  SingleInstance instance{dir.path()};
  QList<InstanceRequest> seen;

  Served() {
    // EXPECT rather than ASSERT, since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(instance.claim({"activate", {}, {}}).outcome, SingleInstance::Outcome::serving);
    instance.setHandler([this](const InstanceRequest& request) {
      seen.append(request);
      return InstanceReply{true, "seen " + request.command};
    });
  }
};

// A launch in a process of its own; `holdMs` is how long it serves when it does.
std::unique_ptr<QProcess> launch(const QString& folder, const QString& command, int holdMs) {
  auto process = std::make_unique<QProcess>();
  process->start(QString::fromStdString(besideProgram(SINGLE_INSTANCE_CHILD)),
                 {folder, command, QString::number(holdMs)});
  return process;
}

// Also stops when the process has ended, so a child that prints nothing gives an empty line
// instead of using up the whole ten seconds.
QString firstLine(QProcess& process) {
  waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10'000);
  return QString::fromUtf8(process.readLine()).trimmed();
}

}  // namespace

TEST(SingleInstance, ALaterLaunchHandsItsRequestOver) {
  Served served;
  auto second = launch(served.dir.path(), "open", 0);
  EXPECT_EQ(firstLine(*second), "handed 1 seen open");
  EXPECT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }));
  ASSERT_EQ(served.seen.size(), 1);
  EXPECT_EQ(served.seen[0].command, "open");
}

TEST(SingleInstance, ACrashedInstancesSocketIsTakenOver) {
  QTemporaryDir dir;
  // The long hold keeps the child serving until it is killed. SIGKILL cannot be caught, so the
  // child has no chance to remove its socket file.
  auto crashed = launch(dir.path(), "activate", 60'000);
  ASSERT_EQ(firstLine(*crashed), "serving");
  ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
  ASSERT_TRUE(waitFor([&] { return crashed->state() == QProcess::NotRunning; }));
  SingleInstance instance(dir.path());
  ASSERT_TRUE(QFileInfo::exists(instance.socketPath()));  // left behind

  EXPECT_EQ(instance.claim({"activate", {}, {}}).outcome, SingleInstance::Outcome::serving);
  auto next = launch(dir.path(), "activate", 0);
  instance.setHandler([](const InstanceRequest&) { return InstanceReply{true, "here"}; });
  EXPECT_EQ(firstLine(*next), "handed 1 here");
  EXPECT_TRUE(waitFor([&] { return next->state() == QProcess::NotRunning; }));
}

TEST(SingleInstance, OfTwoLaunchesAtOnceExactlyOneServes) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // A fresh folder each round, so no socket from the round before can decide who serves.
    QTemporaryDir dir;
    // Both would serve for 30 seconds, so the winner is still there when the loser hands its
    // request over.
    auto a = launch(dir.path(), "activate", 30000);
    auto b = launch(dir.path(), "activate", 30000);
    QStringList lines{firstLine(*a), firstLine(*b)};
    // Either process may win; sorting puts the "handed" line before "serving" whichever it was.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"handed 1 child activate", "serving"}));
    a->kill();
    b->kill();
    // Both must have ended before the process objects and the folder go out of scope.
    waitFor([&] { return a->state() == QProcess::NotRunning && b->state() == QProcess::NotRunning; });
  }
}

TEST(SingleInstance, BadRequestsAreDroppedAndTheNextOneIsServed) {
  // The header promises 100 bytes but only ten follow before the client hangs up.
  QByteArray cut(4, '\0');
  qToBigEndian<quint32>(100, cut.data());
  cut += "0123456789";
  // This header announces just 16 bytes, so the garbage behind it is refused for its content and
  // not its size. The case without a header has its first four bytes, A7 A7 A7 A7, read as a
  // length of about 2.8 billion, far over the limit.
  QByteArray smallHeader(4, '\0');
  qToBigEndian<quint32>(16, smallHeader.data());
  // The url alone fills the limit, so the JSON around it takes the request over.
  const QByteArray largeUrl(kMaxRequestBytes, 'a');
  const struct {
    const char* name;
    QByteArray bytes;
    bool hangUp;          // the client closes its side after writing
    const char* refusal;  // null: no answer, the connection is only dropped
  } cases[] = {
      {"1 MiB of garbage", QByteArray(1 << 20, '\xA7'), false, "The request is larger than 16 KiB."},
      {"garbage behind a small header", smallHeader + QByteArray(1 << 20, '\xA7'), false,
       "The request is not one Nuvra reads."},
      {"over 16 KiB", frame(json({{"command", "open"}, {"url", QString(largeUrl)}})), false,
       "The request is larger than 16 KiB."},
      {"bad JSON", frame("{\"command\":"), false, "The request is not one Nuvra reads."},
      {"not UTF-8", frame("{\"command\":\"open\",\"url\":\"\xff\"}"), false, "The request is not one Nuvra reads."},
      {"a list", frame("[\"open\"]"), false, "The request is not one Nuvra reads."},
      {"url not text", frame(json({{"command", "open"}, {"url", 5}})), false, "The request is not one Nuvra reads."},
      {"unknown command", frame(json({{"command", "delete"}})), false, "Nuvra knows no such command."},
      {"cut frame", cut, true, nullptr},
      {"silent client", {}, false, nullptr},
  };
  // One instance serves all the cases, so a bad request that harmed it would also fail the cases
  // after it.
  Served served;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the bad client connects: had its request reached the handler, the list would
    // hold two entries below and not one.
    served.seen.clear();
    RawClient bad(served.instance.socketPath());
    ASSERT_TRUE(bad.connected());
    bad.socket.write(c.bytes);
    if (c.hangUp) bad.socket.disconnectFromServer();

    // The next client is served even while the bad one still hangs on.
    RawClient good(served.instance.socketPath());
    good.socket.write(frame(json({{"command", "open"}, {"url", "bwnuvra://date/2024-03-09"}, {"activationToken", "t"}})));
    const std::optional<QJsonObject> answer = good.reply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (QJsonObject{{"ok", true}, {"message", "seen open"}}));
    ASSERT_EQ(served.seen.size(), 1);
    EXPECT_EQ(served.seen[0].url, "bwnuvra://date/2024-03-09");
    EXPECT_EQ(served.seen[0].activationToken, "t");

    // The bad client's answer is looked at last, after the good one has been served. The silent
    // client neither writes nor hangs up, so there the server has to end the connection itself.
    if (c.refusal) {
      EXPECT_EQ(bad.reply(), (QJsonObject{{"ok", false}, {"message", c.refusal}}));
    } else {
      // Dropped within the read limit, with no answer.
      EXPECT_TRUE(waitFor([&] { return bad.socket.state() == QLocalSocket::UnconnectedState; }, 10'000));
      EXPECT_TRUE(bad.in.isEmpty());
    }
  }
}

TEST(SingleInstance, OtherUsersCannotOpenTheSocket) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("nuvra"));
  // The folder is made readable by others on purpose, with chmod so that the umask has no say. The
  // claim has to tighten it to 0700.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("nuvra")).constData(), 0755), 0);
  SingleInstance instance(dir.path());
  ASSERT_EQ(instance.claim({"activate", {}, {}}).outcome, SingleInstance::Outcome::serving);

  struct stat folder {}, socket {};
  ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("nuvra")).constData(), &folder), 0);
  ASSERT_EQ(::stat(QFile::encodeName(instance.socketPath()).constData(), &socket), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(socket.st_mode & 077, 0u);
  if (::geteuid() != 0) return;  // only root can become another user to try

  // The temporary folder itself is open to all, so only the private folder can stop them.
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QByteArray path = QFile::encodeName(instance.socketPath());
  // The child makes only plain system calls on a path encoded before the fork, and leaves by _exit
  // so that the test program's exit handlers do not run twice.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, changing the group would be refused.
    // Exit status 2 means the switch failed, 1 that the connection was not refused for lack of
    // permission.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    // Only EACCES counts; a missing socket or one without a listener would also fail to connect,
    // but with another error.
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno == EACCES;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the socket";
}

TEST(SingleInstance, HandingOverWithoutAnAnsweringInstance) {
  QTemporaryDir dir;
  const QString path = dir.filePath("instance");
  // An empty result means that nobody listens, while a reply with ok false, as below, means that
  // somebody does but gave no answer in time.
  EXPECT_FALSE(handOver(path, {"activate", {}, {}}, 2000).has_value());  // no socket: nothing listens

  QLocalServer mute;  // takes connections, never answers
  ASSERT_TRUE(mute.listen(path));
  const std::optional<InstanceReply> reply = handOver(path, {"activate", {}, {}}, 300);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->message, "The running Nuvra did not answer.");
}

TEST(SingleInstance, TheRequestReaderKnowsTheAppsCommands) {
  const struct {
    const char* command;
    bool known;
  } cases[] = {{"activate", true},     {"open", true}, {"quick-entry", true}, {"toggle-quick-entry", true},
               {"quick_entry", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The reader gives either the request or the text of the refusal. Names must match exactly:
    // "quick_entry" is refused for its underscore.
    const auto read = readRequest(QJsonDocument(QJsonObject{{"command", c.command}}).toJson());
    if (c.known) {
      ASSERT_TRUE(std::holds_alternative<InstanceRequest>(read));
      EXPECT_EQ(std::get<InstanceRequest>(read).command, c.command);
    } else {
      ASSERT_TRUE(std::holds_alternative<QString>(read));
      EXPECT_EQ(std::get<QString>(read), "Nuvra knows no such command.");
    }
  }
}

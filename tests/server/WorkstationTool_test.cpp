/*
 * Checks the vistrand-ws tool in two layers. The first tests call its parts directly: splitting
 * the command line, turning arguments into record fields, and writing received records as text or
 * JSON. The later ones start the built program against the fixture's server and judge it by its
 * exit code, its output and the state of the server's alarm queue.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "client/CommandCatalogue.h"
#include "client/CommandLineSplit.h"
#include "client/EventWait.h"
#include "client/RecordText.h"
#include "components/socketserver/WinSockServer.h"
#include "foundation/VistrandVersion.h"
#include "server/WorkstationDvrFixture.h"
#include "support/ReservedPort.h"

namespace vistrand::test {
namespace {

using ws::WaitUntil;

// ---------------------------------------------------------------- the pieces

TEST(WorkstationToolCommands, FieldsComeFromOptionsOrInOrderAndTrailingOptionalOnesAreLeftOut) {
  // An option fills its own field wherever it stands, and plain values fill the fields still open,
  // in order. In "--name Lobby 4 30 Ann" the name is taken, so 4 and 30 become camera and duration
  // and Ann goes to the field after the name. A field skipped before a given one is sent empty, as
  // the operator before "WS 7"; trailing values given as empty are kept, as in send-event.
  const struct {
    const char* command;
    QStringList arguments;
    QList<QByteArray> record;
  } cases[] = {
      {"generate-alarm",
       {"--camera", "4", "--duration", "30", "--name", "Lobby"},
       {"32", "4", "30", "Lobby"}},
      {"generate-alarm", {"4", "30", "Lobby", "--workstation=WS 7"}, {"32", "4", "30", "Lobby", "", "WS 7"}},
      {"generate-alarm", {"--name", "Lobby", "4", "30", "Ann"}, {"32", "4", "30", "Lobby", "Ann"}},
      {"version", {}, {"39"}},
      {"debug", {"1", "--flags", "3"}, {"34", "1", "3"}},
      {"alarm-list", {"Lobby", "b", "e", "f"}, {"35", "Lobby", "b", "e", "f"}},
      {"send-event",
       {"10400", "2027/01/02 10:00:00", "A1", "Lobby", "127.0.0.1", "--text", "door", "", "", "", "", "", "",
        ""},
       {"44", "10400", "2027/01/02 10:00:00", "A1", "Lobby", "127.0.0.1", "door", "", "", "", "", "", "",
        ""}},
  };
  for (const auto& c : cases) {
    QString error;
    const auto record =
        ws::CommandFields(*ws::FindCommand(QString::fromLatin1(c.command)), c.arguments, error);
    // This has to be fatal, since the next line reads the record.
    ASSERT_TRUE(record) << c.command << ": " << error.toStdString();
    EXPECT_EQ(*record, c.record) << c.command << ' ' << c.arguments.join(u' ').toStdString();
  }
}

// An unknown option is reported ahead of missing fields: the --colour case lacks the duration and
// the name too. The seven fields of generate-alarm take 1 to 7, so the value named as surplus is
// 8.
TEST(WorkstationToolCommands, ArgumentsThatDoNotFitAreRefusedWithTheReason) {
  const struct {
    const char* command;
    QStringList arguments;
    const char* reason;
  } cases[] = {
      {"generate-alarm", {"--camera", "4", "--duration", "30"}, "generate-alarm: --name is missing"},
      {"generate-alarm", {"--camera", "4", "--colour", "red"}, "generate-alarm: unknown option --colour"},
      {"generate-alarm", {"--camera"}, "generate-alarm: --camera needs a value"},
      {"generate-alarm", {"1", "2", "3", "4", "5", "6", "7", "8"}, "generate-alarm: one value too many: 8"},
      // The server answers an event of fewer than thirteen fields with nothing: the tool refuses it.
      {"send-event", {"--id", "10400", "--text", "door"}, "send-event: --time is missing"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ws::CommandFields(*ws::FindCommand(QString::fromLatin1(c.command)), c.arguments, error));
    EXPECT_EQ(error, QString::fromLatin1(c.reason));
  }
}

// Before the command an option is the tool's. After it, one that the command has as a field stays
// with the command, and the tool's other options are still picked out, as --wait-ms is from
// between the fields of generate-alarm. The splitter cannot know whether --colour takes a value,
// so "red" is taken for the command.
TEST(WorkstationToolCommandLine, TheToolsOptionsStandAnywhereAndACommandKeepsItsOwnFields) {
  const struct {
    QStringList arguments;
    QStringList tool;
    QStringList command;
  } cases[] = {
      {{"--port", "9", "watch", "--events", "3"}, {"--port", "9", "--events", "3"}, {"watch"}},
      {{"watch", "--json", "--port=9"}, {"--json", "--port=9"}, {"watch"}},
      // send-event has a field --address (the host address): after the command it is the command's.
      {{"--address", "127.0.0.2", "send-event", "--address", "A1", "--port", "9"},
       {"--address", "127.0.0.2", "--port", "9"},
       {"send-event", "--address", "A1"}},
      {{"generate-alarm", "--camera", "4", "--wait-ms", "500", "30", "Lobby"},
       {"--wait-ms", "500"},
       {"generate-alarm", "--camera", "4", "30", "Lobby"}},
      // "--" ends the tool's options; an unknown one before the command is left for the parser to refuse.
      {{"--port", "9", "raw", "--", "99", "--json"}, {"--port", "9"}, {"raw", "99", "--json"}},
      {{"--colour", "red", "ping"}, {"--colour"}, {"red", "ping"}},
      {{"ping", "--help"}, {"--help"}, {"ping"}},
  };
  for (const auto& c : cases) {
    // The program name leads the line and must stay first in the tool's part, but never shows up
    // in the command's.
    const ws::SplitLine line = ws::SplitCommandLine(QStringList{QStringLiteral("vistrand-ws")} + c.arguments);
    EXPECT_EQ(line.tool, QStringList{QStringLiteral("vistrand-ws")} + c.tool)
        << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(line.command, c.command) << c.arguments.join(u' ').toStdString();
  }
}

// The kind follows from the content: OK or NK after a numeric code makes a reply, 45 with other
// fields a grant, 44 with event fields an event, and anything else is written as a plain record
// with its control characters made visible. The readable event leaves out the empty extra fields,
// while the JSON keeps them. JSON keys are in alphabetical order, which lets the test compare
// exact bytes.
TEST(WorkstationToolRecords, RepliesGrantsAndEventsAreWrittenForPeopleAndPrograms) {
  const struct {
    QByteArray record;
    const char* readable;
    const char* json;
  } cases[] = {
      {"\x18"
       "41\x1aOK\x19",
       "reply 41 OK", R"({"code":41,"fields":[],"result":"OK","type":"reply"})"},
      {"\x18"
       "45\x1aNK\x19",
       "reply 45 NK", R"({"code":45,"fields":[],"result":"NK","type":"reply"})"},
      {"\x18"
       "39\x1aOK\x1aVistrand.clsVistrand\t1.0.0\r\n\x19",
       "reply 39 OK Vistrand.clsVistrand 1.0.0",
       "{\"code\":39,\"fields\":[\"Vistrand.clsVistrand\\t1.0.0\\r\\n\"],\"result\":\"OK\",\"type\":"
       "\"reply\"}"},
      {"\x18"
       "45\x1a"
       "7\x1a"
       "b\x1a"
       "e\x1a"
       "f\x19",
       "grant 45 7 | b | e | f", R"({"code":45,"fields":["7","b","e","f"],"type":"grant"})"},
      {"\x18"
       "44\x1a"
       "10317\x1a"
       "2009/12/11 14:15:50\x1a"
       "A005\x1aLobby\x1a"
       "127.0.0.1\x1aLobby door\x1a"
       "10\x1a"
       "Ann\x1a\x1a\x1a\x1a\x1a\x19",
       "event 10317 2009/12/11 14:15:50 address=A005 dvr=Lobby ip=127.0.0.1 text=\"Lobby door\" duration=10 "
       "user=Ann workstation=\"\"",
       R"({"Address":"A005","DVRIP":"127.0.0.1","DVRName":"Lobby","DataTime":"2009/12/11 14:15:50","Duration":"10","EventID":10317,"Extra1":"","Extra2":"","Extra3":"","Extra4":"","Text":"Lobby door","UserName":"Ann","WorkstationName":"","type":"event"})"},
      {"\x18"
       "AUTH\x1aNK\x19",
       "record <S>AUTH|NK<E>", "{\"text\":\"\\u0018AUTH\\u001aNK\\u0019\",\"type\":\"record\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ws::ReadableRecord(c.record), QString::fromLatin1(c.readable));
    EXPECT_EQ(ws::JsonRecord(c.record), QByteArray(c.json));
  }
}

// ---------------------------------------------------------------- the program

// vistrand-ws run as a program against a server object logged in to the simulated DVR.
class WorkstationToolTest : public WorkstationDvrFixture {
 protected:
  WorkstationToolTest() : WorkstationDvrFixture(DatabaseKind::Sqlite) {}
  void SetUp() override {
    WorkstationDvrFixture::SetUp();
    // Each run of the tool takes a while, the sanitizer's the more: the
    // window's one-second queue timer would run a queued alarm meanwhile.
    // The queue moves only when a test ticks it.
    if (!HasFatalFailure()) Window().GenerateAlarms.TimerGenerateAlarmQueue.stop();
  }
  // An exitCode of -1 means the program did not end in time, and -2 that it crashed; neither is a
  // status the program returned itself.
  struct Run {
    int exitCode = -1;
    QStringList out;
    QString err;
  };
  // Starts the tool and returns at once, so a test can act while it runs. Port 0 stands for the
  // server object's port. The caller must hold the returned pointer as long as the tool is to run,
  // because destroying a QProcess kills its program.
  std::unique_ptr<QProcess> Launch(const QStringList& arguments, quint16 port = 0) {
    auto process = std::make_unique<QProcess>();
    process->start(
        QStringLiteral(VISTRAND_WS_TOOL),
        QStringList{QStringLiteral("--port"), QString::number(port ? port : server->ServerPort())} +
            arguments);
    return process;
  }
  Run Finish(QProcess& process) {
    Run run;
    // The wait goes through WaitUntil rather than a blocking call on the process: the server and
    // the DVR the tool depends on live in this test program and have to go on working meanwhile.
    if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Skipping empty parts drops the one after the last newline, so out holds one entry for each
    // line printed.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }
  // The temporary process object lives until the end of the full expression, so the reference
  // Finish holds is valid throughout.
  Run Execute(const QStringList& arguments, quint16 port = 0) { return Finish(*Launch(arguments, port)); }
};

TEST_F(WorkstationToolTest, CommandsByNameAndByCodeGetTheirReplies) {
  const Run version = Execute({QStringLiteral("version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out,
            QStringList{QStringLiteral("reply 39 OK Vistrand.clsVistrand ") + QString::fromLatin1(kVersion)});
  const Run ping = Execute({QStringLiteral("raw"), QStringLiteral("41")});
  EXPECT_EQ(ping.out, QStringList{QStringLiteral("reply 41 OK")});
  // A bare number works as a command without "raw" before it. The NK in the answer becomes exit
  // code 3, though the link itself worked.
  const Run unknown = Execute({QStringLiteral("45")});
  EXPECT_EQ(unknown.exitCode, 3);
  EXPECT_EQ(unknown.out, QStringList{QStringLiteral("reply 45 NK")});
}

TEST_F(WorkstationToolTest, AGeneratedAlarmIsQueuedOrRefused) {
  const Run queued = Execute({QStringLiteral("--json"), QStringLiteral("generate-alarm"),
                              QStringLiteral("--camera"), QStringLiteral("3"), QStringLiteral("--duration"),
                              QStringLiteral("30"), QStringLiteral("--name"), QStringLiteral("Lobby")});
  EXPECT_EQ(queued.exitCode, 0);
  EXPECT_EQ(queued.out,
            QStringList{QStringLiteral(R"({"code":32,"fields":[],"result":"OK","type":"reply"})")});
  ASSERT_EQ(Window().GenerateAlarms.WaitingCount(), 1);
  // Cameras count from 0 in the record and from 1 in the queue, so 3 arrives as 4.
  EXPECT_EQ(Window().GenerateAlarms.UDTGenerateAlarm[0].Camera, 4);
  EXPECT_EQ(Window().GenerateAlarms.UDTGenerateAlarm[0].CameraName, QStringLiteral("Lobby"));

  // A duration of 0 passes the tool's own check, which looks for missing fields, and is refused by
  // the server.
  const Run refused = Execute(
      {QStringLiteral("generate-alarm"), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("Lobby")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_EQ(refused.out, QStringList{QStringLiteral("reply 32 NK")});

  const Run usage =
      Execute({QStringLiteral("generate-alarm"), QStringLiteral("--camera"), QStringLiteral("3")});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_TRUE(usage.err.contains(QStringLiteral("generate-alarm: --duration is missing")));
  // Still the one alarm from the first run: neither the refused command nor the incomplete one
  // added to the queue.
  EXPECT_EQ(Window().GenerateAlarms.WaitingCount(), 1);
}

TEST_F(WorkstationToolTest, WatchingPrintsTheEventsAsTheyCome) {
  // The options may follow the command.
  auto watcher = Launch(
      {QStringLiteral("watch"), QStringLiteral("--events"), QStringLiteral("2"), QStringLiteral("--json")});
  auto* socket = dynamic_cast<WinSockServer*>(server->oSocket().get());
  ASSERT_TRUE(socket);
  // The fixture's own client is the first of the two. Without this wait the alarm could be
  // reported before the tool is there to receive it.
  ASSERT_TRUE(WaitUntil([&] { return socket->ClientCount() == 2; }));  // the watcher is connected
  dvr->reportEvent(QStringLiteral("Alarm"), 2, QStringLiteral("Set"));
  now = now.addSecs(3);
  dvr->reportEvent(QStringLiteral("Alarm"), 2, QStringLiteral("Reset"));
  // The tool ends by itself after the second event, as --events 2 asks; with fewer events Finish
  // would run out of time and give -1.
  const Run run = Finish(*watcher);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.out.size(), 2);
  EXPECT_TRUE(run.out[0].contains(QStringLiteral(R"("EventID":10334)")));
  EXPECT_TRUE(run.out[1].contains(QStringLiteral(R"("EventID":10312)")));
  EXPECT_TRUE(run.out[1].contains(QStringLiteral(R"("Text":"input 2")")));
}

TEST_F(WorkstationToolTest, NoServerMeansNoLink) {
  // Held in a variable until the test ends, so that the reservation lasts as long as the tool's
  // attempt to connect.
  const ReservedPort nobodyListens;
  const Run run = Execute({QStringLiteral("--wait-ms"), QStringLiteral("500"), QStringLiteral("ping")},
                          nobodyListens.port());
  // A missing link has its own code, apart from 2 for wrong arguments and 3 for a refusal, so a
  // calling script can tell them apart.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("vistrand-ws: no authenticated link to 127.0.0.1:")));
}

}  // namespace
}  // namespace vistrand::test

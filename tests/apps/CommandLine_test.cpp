/*
 * Runs the built command-line programs as child processes and checks what an operator's shell
 * would see of them. A table pairs each command line with an exit code and a fragment of text; one
 * loop runs the rows in turn through RunProgram, which prepares the environment. The exit code
 * expected by a row also decides which output stream must carry the text and which must stay
 * empty.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "foundation/VistrandVersion.h"
#include "support/ProgramRun.h"

namespace vistrand::test {
namespace {

// A program as an operator starts it from a shell without a desktop session:
// no XDG_RUNTIME_DIR, no display, nothing on standard input.
ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
  // Being static, the folder is made on the first call and shared by all later runs, then removed
  // when the test process ends. Anything one run leaves there is visible to the next, so a new row
  // must not depend on a fresh home.
  static QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  environment.remove(QStringLiteral("DISPLAY"));
  // An inherited platform choice, such as offscreen on a build machine, would let a program that
  // needs a display pass here and still fail in an operator's shell.
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.insert(QStringLiteral("VISTRAND_HOME"), home.path());
  return RunToEnd(program, arguments, environment, {}, 20000);
}

// The three program macros must expand to string literals, since QStringLiteral accepts nothing
// else.
const QString kVistrand = QStringLiteral(VISTRAND_PROGRAM);
const QString kWorkstationTool = QStringLiteral(VISTRAND_WS_TOOL);
const QString kSimulator = QStringLiteral(VISTRAND_DVRSIM_PROGRAM);
const QString kVersionText = QString::fromLatin1(kVersion);

// Help and version on standard output with exit 0 and nothing on standard
// error; a wrong command line on standard error with exit 2 and nothing on
// standard output. No toolkit warning either way.
TEST(CommandLine, HelpAndVersionGoToStandardOutputAndAWrongLineToStandardErrorWithExit2) {
  // A row holds a single fragment, so a command with several things to check appears several
  // times, as "vistrand --help" does, and is run again for each. The fragment is matched anywhere
  // in the stream, so text around it may change freely, but rewording a usage line means changing
  // its rows here.
  const struct {
    QString program;
    QStringList arguments;
    int exitCode;
    QString said;  // on standard output for exit 0, on standard error otherwise
  } cases[] = {
      {kVistrand, {"--help"}, 0, "vistrand db upgrade CONNECTION"},
      {kVistrand, {"--help"}, 0, "vistrand db outbox list|retry|drop"},
      {kVistrand, {"--help"}, 0, "vistrand db remove-dvr CONNECTION --dvr ID"},
      {kVistrand, {"-h"}, 0, "vistrand status [--json]"},
      {kVistrand, {"help"}, 0, "vistrand key create [PATH]"},
      {kVistrand, {"--version"}, 0, QStringLiteral("vistrand ") + kVersionText},
      {kVistrand, {}, 2, "vistrand: no command given"},
      {kVistrand, {"frobnicate"}, 2, "vistrand: unknown command frobnicate"},
      {kVistrand, {"run", "--help"}, 0, "--events-stdout"},
      {kVistrand, {"run", "--help"}, 0, "Usage: vistrand run [options]"},
      {kVistrand, {"run", "--bogus"}, 2, "usage: vistrand run --config FILE"},
      {kVistrand, {"run"}, 2, "usage: vistrand run --config FILE"},
      {kVistrand, {"check", "--help"}, 0, "Usage: vistrand check [options]"},
      {kVistrand, {"check"}, 2, "usage: vistrand check --config FILE"},
      {kVistrand, {"status", "--help"}, 0, "usage: vistrand status [--json]"},
      {kVistrand, {"status", "--bogus"}, 2, "usage: vistrand status [--json]"},
      {kVistrand, {"dbus", "--help"}, 0, "--system"},
      {kVistrand, {"dbus", "--session", "--system"}, 2, "usage: vistrand dbus"},
      {kVistrand, {"key", "--help"}, 0, "usage: vistrand key create [PATH]"},
      {kVistrand, {"key"}, 2, "usage: vistrand key create [PATH]"},
      {kVistrand, {"db", "--help"}, 0, "vistrand db add-dvr CONNECTION --ip IP"},
      {kVistrand, {"db", "add-dvr", "--help"}, 0, "vistrand db add-dvr CONNECTION --ip IP"},
      {kVistrand, {"db"}, 2, "usage: vistrand db init CONNECTION"},
      {kVistrand, {"db", "add-dvr", "sqlite:x.db"}, 2, "usage: vistrand db init CONNECTION"},
      {kVistrand, {"db", "outbox", "--help"}, 0, "usage: vistrand db outbox list"},
      {kVistrand, {"db", "outbox"}, 2, "usage: vistrand db outbox list"},
      {kWorkstationTool, {"--help"}, 0, "send-event --id ID --time TIME"},
      {kWorkstationTool, {"--version"}, 0, QStringLiteral("vistrand-ws ") + kVersionText},
      {kWorkstationTool, {}, 2, "vistrand-ws: no command"},
      {kWorkstationTool, {"--bogus", "ping"}, 2, "Unknown option 'bogus'"},
      {kWorkstationTool, {"ping"}, 2, "vistrand-ws: --port is missing"},
      {kWorkstationTool, {"ping", "--port", "70000"}, 2, "vistrand-ws: --port takes 1 to 65535"},
      {kWorkstationTool, {"watch", "--port", "9", "--events", "x"}, 2, "vistrand-ws: --events takes a count"},
      {kWorkstationTool, {"send-event", "--id", "1", "--port", "9"}, 2, "send-event: --time is missing"},
      {kSimulator, {"--help"}, 0, "--scenario"},
      {kSimulator, {"--version"}, 0, QStringLiteral("vistrand-dvrsim ") + kVersionText},
      {kSimulator, {"--bogus"}, 2, "Unknown option 'bogus'"},
      {kSimulator, {"--no-stdin", "--dvr", "A:1:2"}, 2, "--dvr takes NAME[:PORT]"},
  };
  // The checks in the loop are EXPECTs, so a failing row doesn't stop the later ones and one run
  // shows every broken command line.
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.program, c.arguments);
    // Names the row in failure messages: the part of the program path after the last slash, then
    // the arguments. A path ending in "/vistrand" with {"db", "outbox"} gives "vistrand db
    // outbox".
    const std::string line = (c.program.section(u'/', -1) + u' ' + c.arguments.join(u' ')).toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << line << '\n' << run.err.toStdString();
    // The choice follows the expected exit code, not the actual one. If "vistrand key" wrongly
    // returned 0 and printed its usage on standard output, all three checks would fail, not just
    // the first.
    const QString& said = c.exitCode == 0 ? run.out : run.err;
    const QString& quiet = c.exitCode == 0 ? run.err : run.out;
    EXPECT_TRUE(said.contains(c.said)) << line << " said:\n" << said.toStdString();
    // The other stream must be wholly empty, so even a single toolkit warning on standard error
    // fails a help row that otherwise printed the right text.
    EXPECT_TRUE(quiet.isEmpty()) << line << " also said:\n" << quiet.toStdString();
  }
}

}  // namespace
}  // namespace vistrand::test

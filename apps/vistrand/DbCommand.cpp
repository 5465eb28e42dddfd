/*
 * Carries out the "vistrand db" commands. DbCommand answers help, hands outbox to OutboxCommand
 * and passes the rest to Run, where each branch parses its own options and calls
 * DatabaseAdministration. Errors travel as exceptions: UsageError becomes the usage text and
 * kExitUsage, Failure becomes one message and exit code 1. Branches read their required options
 * before they make the DatabaseAdministration, so a wrong command line is refused before the
 * database is touched. Passwords come from standard input, not from an option, and are encrypted
 * before they are passed on.
 */
#include "DbCommand.h"

#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QTextStream>
#include <climits>

#include "CommandUsage.h"
#include "OutboxCommand.h"
#include "components/encryption/EncryptionObject.h"
#include "foundation/FailureTrap.h"
#include "foundation/ToolCommandLine.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseSchema.h"

namespace vistrand::app {
namespace {

// Thrown for a wrong command line. It carries no detail because DbCommand answers it with the full
// list of usage lines.
struct UsageError {};

// The first line of standard input; typed without echo when it is a terminal.
QString ReadPassword(const QString& user) {
  // Piped input gets no prompt and no terminal settings, so scripts can feed the password in.
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  // The prompt goes to standard error and leaves standard output to the command's result.
  QTextStream prompt(stderr);
  if (terminal) {
    prompt << "Password for " << user << ": " << Qt::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    // Only the echo is switched off; the terminal still hands over whole lines, so backspace works
    // while typing.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH drops whatever was typed before the prompt, so stray keys do not become part of
    // the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  QTextStream in(stdin);
  // At the end of input this is an empty string, which Run refuses as a missing password.
  const QString line = in.readLine();
  if (terminal) {
    // The settings belong to the terminal and outlast the process, so they must be put back before
    // returning. The line end below stands in for the Enter that was not echoed.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    prompt << Qt::endl;
  }
  return line;
}

// The parsed command line of one subcommand: exactly one positional argument, the connection, and
// the named options, each with a value. The constructor and the getters throw UsageError, so
// callers need no checks of their own.
class Options {
 public:
  Options(const QString& subcommand, const QStringList& arguments, const QStringList& names) {
    for (const QString& name : names)
      parser_.addOption(QCommandLineOption(name, name, QStringLiteral("VALUE")));
    // An option outside names fails the parse, so each subcommand accepts only its own. A missing
    // connection or a second positional argument is refused too.
    if (!parser_.parse(QStringList{QStringLiteral("vistrand db ") + subcommand} + arguments) ||
        parser_.positionalArguments().size() != 1)
      throw UsageError{};
  }
  QString connection() const { return parser_.positionalArguments().first(); }
  // Required means that the option was given; an empty value, as in --name "", passes. An optional
  // one left out gives an empty string.
  QString text(const QString& name, bool required = true) const {
    if (required && !parser_.isSet(name)) throw UsageError{};
    return parser_.value(name);
  }
  // The option is required here, and both bounds are allowed: with 0 to 15, "15" passes while "16"
  // and "abc" throw UsageError.
  int number(const QString& name, int low, int high) const {
    bool ok = false;
    const int value = text(name).toInt(&ok);
    if (!ok || value < low || value > high) throw UsageError{};
    return value;
  }

 private:
  QCommandLineParser parser_;
};

// Returns 0 or throws. The success line of a branch comes after the database call, so it is not
// printed when that call raises.
int Run(const QString& subcommand, const QStringList& arguments) {
  QTextStream out(stdout);
  const QString ip = QStringLiteral("ip"), name = QStringLiteral("name"), address = QStringLiteral("address"),
                dvr = QStringLiteral("dvr"), index = QStringLiteral("index"), user = QStringLiteral("user"),
                key = QStringLiteral("key");
  if (subcommand == QStringLiteral("init")) {
    const Options options(subcommand, arguments, {});
    // Said only once it is true: a failure leaves no half line on standard output.
    const QString where = DatabaseAdministration::InitializeDatabase(options.connection());
    out << "host database ready: " << where << Qt::endl;
  } else if (subcommand == QStringLiteral("upgrade")) {
    const Options options(subcommand, arguments, {});
    const std::int32_t from = DatabaseAdministration::UpgradeDatabase(options.connection());
    // from is the schema version found before the upgrade; when it equals the current one, only
    // the procedures were renewed.
    if (from == kSchemaVersion)
      out << "host database already at schema version " << kSchemaVersion << "; procedures brought up to date"
          << Qt::endl;
    else
      out << "host database upgraded from schema version " << from << " to " << kSchemaVersion
          << ", every row kept" << Qt::endl;
  } else if (subcommand == QStringLiteral("add-dvr")) {
    const Options options(subcommand, arguments, {ip, name, address});
    // Read ahead of the connection because --ip is required; name and address may be missing and
    // then go in as empty strings.
    const QString dvrIp = options.text(ip);
    DatabaseAdministration admin(options.connection());
    const auto id = admin.AddDvr(dvrIp, options.text(name, false), options.text(address, false));
    out << "added DVR " << id << " (its config_key)" << Qt::endl;
  } else if (subcommand == QStringLiteral("add-camera")) {
    const Options options(subcommand, arguments, {dvr, index, name, address});
    // A DVR id starts at 1, while the camera index starts at 0 and ends at 15.
    const int dvrId = options.number(dvr, 1, INT_MAX), cameraIndex = options.number(index, 0, 15);
    const QString cameraName = options.text(name);
    DatabaseAdministration admin(options.connection());
    admin.AddCamera(dvrId, cameraIndex, cameraName, options.text(address, false));
    out << "added camera " << options.text(index) << " of DVR " << options.text(dvr) << Qt::endl;
  } else if (subcommand == QStringLiteral("add-user") || subcommand == QStringLiteral("set-password")) {
    const Options options(subcommand, arguments, {dvr, user, key});
    const int dvrId = options.number(dvr, 1, INT_MAX);
    const QString userName = options.text(user);
    // An empty --key counts as none and falls back to the default key file.
    const QString keyPath = options.text(key, false).isEmpty() ? KeyFile::DefaultPath() : options.text(key);
    DatabaseAdministration admin(options.connection());
    KeyFile::Read(keyPath);  // before anyone types a password for nothing
    const QString password = ReadPassword(userName);
    // Covers both the end of input and Enter pressed on an empty line; nothing has been stored by
    // then.
    if (password.isEmpty()) Raise(QStringLiteral("no password given on standard input"));
    // The same key file must serve the hosts that use this login, or they could not decrypt what
    // is stored.
    const QString encrypted = EncryptionObject(keyPath).Encrypt(password);
    if (subcommand == QStringLiteral("add-user")) {
      admin.AddUser(dvrId, userName, encrypted);
      out << "added login " << userName << " of DVR " << dvrId << " (password stored encrypted)" << Qt::endl;
    } else {
      admin.SetPassword(dvrId, userName, encrypted);
      out << "new password of login " << userName << " of DVR " << dvrId
          << " stored encrypted; a server object that holds the login uses it from its next log-in"
          << Qt::endl;
    }
  } else if (subcommand == QStringLiteral("remove-dvr")) {
    const Options options(subcommand, arguments, {dvr});
    const int dvrId = options.number(dvr, 1, INT_MAX);
    DatabaseAdministration admin(options.connection());
    admin.RemoveDvr(dvrId);
    out << "removed DVR " << dvrId << " with its cameras and logins (its alarm rows stay)" << Qt::endl;
  } else if (subcommand == QStringLiteral("rename-dvr")) {
    const Options options(subcommand, arguments, {dvr, name});
    const int dvrId = options.number(dvr, 1, INT_MAX);
    const QString dvrName = options.text(name);
    DatabaseAdministration admin(options.connection());
    admin.RenameDvr(dvrId, dvrName);
    out << "DVR " << dvrId << " is named " << dvrName << Qt::endl;
  } else if (subcommand == QStringLiteral("remove-camera")) {
    const Options options(subcommand, arguments, {dvr, index});
    const int dvrId = options.number(dvr, 1, INT_MAX), cameraIndex = options.number(index, 0, 15);
    DatabaseAdministration admin(options.connection());
    admin.RemoveCamera(dvrId, cameraIndex);
    out << "removed camera " << cameraIndex << " of DVR " << dvrId << Qt::endl;
  } else if (subcommand == QStringLiteral("remove-user")) {
    const Options options(subcommand, arguments, {dvr, user});
    const int dvrId = options.number(dvr, 1, INT_MAX);
    const QString userName = options.text(user);
    DatabaseAdministration admin(options.connection());
    admin.RemoveUser(dvrId, userName);
    out << "removed login " << userName << " of DVR " << dvrId << Qt::endl;
  } else if (subcommand == QStringLiteral("release-user")) {
    const Options options(subcommand, arguments, {dvr, user});
    const int dvrId = options.number(dvr, 1, INT_MAX);
    const QString userName = options.text(user);
    DatabaseAdministration admin(options.connection());
    // A login that does not exist is raised as a Failure, so it ends with exit code 1 and not with
    // the usage text.
    if (!admin.ReleaseUser(dvrId, userName))
      Raise(QStringLiteral("DVR %1 has no login %2").arg(options.text(dvr), options.text(user)));
    out << "login " << options.text(user) << " of DVR " << options.text(dvr)
        << " is given back (a live holder ends its DVR session at its next renewal; no other host takes "
           "the login before two of its lease periods have passed)"
        << Qt::endl;
  } else if (subcommand == QStringLiteral("list")) {
    const Options options(subcommand, arguments, {});
    DatabaseAdministration admin(options.connection());
    out << admin.Description() << Qt::endl;
    for (const QString& line : admin.Listing()) out << line << Qt::endl;
  } else {
    // Also reached when no subcommand was given, as it then arrives as an empty string.
    throw UsageError{};
  }
  return 0;
}

}  // namespace

// Shown for both help and a wrong command line, so a subcommand added to Run needs its line here
// as well.
QStringList DbUsageLines() {
  return {
      QStringLiteral("vistrand db init CONNECTION"),
      QStringLiteral("vistrand db upgrade CONNECTION"),
      QStringLiteral("vistrand db add-dvr CONNECTION --ip IP [--name NAME] [--address ID]"),
      QStringLiteral("vistrand db add-camera CONNECTION --dvr ID --index N --name NAME [--address ID]"),
      QStringLiteral(
          "vistrand db add-user CONNECTION --dvr ID --user NAME [--key FILE]   (password on standard "
          "input)"),
      QStringLiteral("vistrand db release-user CONNECTION --dvr ID --user NAME"),
      QStringLiteral("vistrand db remove-dvr CONNECTION --dvr ID"),
      QStringLiteral("vistrand db rename-dvr CONNECTION --dvr ID --name NAME"),
      QStringLiteral("vistrand db remove-camera CONNECTION --dvr ID --index N"),
      QStringLiteral("vistrand db remove-user CONNECTION --dvr ID --user NAME"),
      QStringLiteral("vistrand db set-password CONNECTION --dvr ID --user NAME [--key FILE]   (password on "
                     "standard input)"),
      QStringLiteral("vistrand db list CONNECTION"),
      QStringLiteral("vistrand db outbox list|retry|drop [SEQUENCE | --all] [--journal FILE]"),
  };
}

int DbCommand(const QStringList& arguments) {
  QTextStream err(stderr);
  // Help for outbox is left to OutboxCommand. Usage that was asked for goes to standard output
  // with exit code 0; after an error it goes to standard error.
  if (arguments.value(0) != QStringLiteral("outbox") && AsksForHelp(arguments)) {
    QTextStream(stdout) << UsageText(DbUsageLines());
    return 0;
  }
  try {
    // Sent off before Run because outbox takes no CONNECTION, which Options would insist on. It
    // stays inside the try, so its failures are reported in the same way.
    if (arguments.value(0) == QStringLiteral("outbox")) return OutboxCommand(arguments.mid(1));
    return Run(arguments.value(0), arguments.mid(1));
  } catch (const UsageError&) {
    err << UsageText(DbUsageLines());
    return kExitUsage;
  } catch (const Failure& failure) {
    err << "vistrand db: " << failure.description() << Qt::endl;
    return 1;
  }
}

}  // namespace vistrand::app

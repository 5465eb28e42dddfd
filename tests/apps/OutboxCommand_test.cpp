/*
 * Drives the "db outbox" commands as a child process and judges them by exit code, by output and
 * by what the journal holds afterwards. The test process writes the journal itself, closes it,
 * runs one or more commands on it and then opens it again to look at the rows. VISTRAND_HOME
 * points the child at the test's own folder, so both processes work on the same journal.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "hostdb/DatabaseErrors.h"
#include "hostdb/outbox/OutboxJournal.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

// "vistrand db outbox" run as a program on a journal in the test's program folder.
class OutboxCommandTest : public ProgramFolderFixture {
 protected:
  struct Outcome {
    // Stays -1 when the program gave no result, so a hang cannot pass for one of the exit codes 0,
    // 1 or 2 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
  };
  Outcome Run(const QStringList& arguments) const {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VISTRAND_HOME"), folder());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VISTRAND_PROGRAM),
                  QStringList{QStringLiteral("db"), QStringLiteral("outbox")} + arguments);
    // Also false when the program could not be started. On a time-out the QProcess destructor
    // kills the child, so it does not outlive the call.
    if (!program.waitForFinished(30000)) return {};
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
  }
  // A journal with one row waiting and two dead letters (sequences 2 and 3).
  void MakeJournal() const {
    // Local to this function, so the test's own journal object is gone before a command opens the
    // same path.
    OutboxJournal journal(OutboxJournal::DefaultPath());
    journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                   {{QStringLiteral("@CameraName"), QStringLiteral("Yard")}});
    // The line feed in the first name is there for the listing, which has to show it as \x0a and
    // not break the line.
    for (const QString& camera : {QStringLiteral("Front\ndoor"), QStringLiteral("Gate")}) {
      const std::int64_t sequence = journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                                                   {{QStringLiteral("@CameraName"), camera}});
      // A row is appended first and set aside under the sequence it was given, which leaves
      // sequence 1 as the one row still waiting.
      journal.SetAside(sequence, DatabaseError::kDataOverflow, QStringLiteral("value too long for type"));
    }
  }
};

TEST_F(OutboxCommandTest, ListShowsWhatWaitsAndEachDeadLetterOnItsOwnLines) {
  MakeJournal();
  const Outcome listed = Run({QStringLiteral("list")});
  ASSERT_EQ(listed.exitCode, 0) << qPrintable(listed.err);
  const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
  // One summary line and two lines for each of the two dead letters make five. Empty parts are
  // skipped, but a raw line feed from the camera name would still make a sixth.
  ASSERT_EQ(lines.size(), 5) << qPrintable(listed.out);
  EXPECT_TRUE(lines[0].contains(QStringLiteral(": 1 rows waiting (oldest queued "))) << qPrintable(lines[0]);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", 2 dead letters")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("dead letter 2: queued ")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("refused -2147217833 value too long for type")));
  EXPECT_EQ(lines[2], QStringLiteral("  usp_DVR_Alarms_Insert @CmdIndex=1, @CameraName=Front\\x0adoor"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("dead letter 3: ")));
}

TEST_F(OutboxCommandTest, RetryPutsADeadLetterBackAndDropRemovesTheRest) {
  MakeJournal();
  EXPECT_EQ(Run({QStringLiteral("retry"), QStringLiteral("2")}).exitCode, 0);
  {
    OutboxJournal journal(OutboxJournal::DefaultPath());
    EXPECT_EQ(journal.WaitingCount(), 2);
    // Sequence 1 is at index 0 and the retried row at index 1. A retry that queued the row under a
    // new number would fail here.
    EXPECT_EQ(journal.Waiting(10).at(1).sequence, 2) << "back in its old place in the order";
  }
  // Sequence 2 is waiting again by now, so --all finds only sequence 3 to drop.
  const Outcome dropped = Run({QStringLiteral("drop"), QStringLiteral("--all")});
  EXPECT_EQ(dropped.exitCode, 0);
  EXPECT_EQ(dropped.out.trimmed(), QStringLiteral("1 dead letters dropped"));
  EXPECT_TRUE(OutboxJournal(OutboxJournal::DefaultPath()).DeadLetters().empty());
}

TEST_F(OutboxCommandTest, AWrongCommandLineOrAMissingDeadLetterChangesNothing) {
  MakeJournal();
  // Exit code 2 stands for a command line that cannot be understood, 1 for a well-formed one that
  // names a dead letter the journal does not hold.
  const struct {
    QStringList arguments;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{QStringLiteral("purge")}, 2},
      {{QStringLiteral("retry")}, 2},  // neither a sequence nor --all
      {{QStringLiteral("drop"), QStringLiteral("2"), QStringLiteral("--all")}, 2},  // both
      {{QStringLiteral("drop"), QStringLiteral("two")}, 2},
      {{QStringLiteral("drop"), QStringLiteral("-2")}, 2},
      {{QStringLiteral("retry"), QStringLiteral("9")}, 1},  // no such dead letter
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << qPrintable(c.arguments.join(u' '));
    EXPECT_FALSE(outcome.err.isEmpty()) << qPrintable(c.arguments.join(u' '));
  }
  // Opened once after all the cases: a row moved or dropped by any of them would show in these two
  // counts.
  OutboxJournal journal(OutboxJournal::DefaultPath());
  EXPECT_EQ(journal.DeadLetters().size(), 2u);
  EXPECT_EQ(journal.WaitingCount(), 1);
}

}  // namespace
}  // namespace vistrand::test

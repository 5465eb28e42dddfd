/*
 * Turns one attempt at the program folder's lock into either the lock itself or one sentence of
 * refusal, which goes to the error stream and the main log alike.
 */
#include "host/ProgramFolderOwnership.h"

#include "foundation/Log.h"
#include "foundation/ProgramFolder.h"

namespace vistrand::host {

std::optional<ProgramFolderLock> OwnProgramFolder(const char* program, QTextStream& err) {
  const QString folder = ProgramFolder();
  ProgramFolderLockTaking taking = TakeProgramFolderLock(folder);
  if (taking.lock) return std::move(taking.lock);
  QString why;
  // A lock in other hands and a lock that could not be tried are told apart. The holder's PID can
  // be unknown even so, and the text then says "another process".
  if (taking.held)
    why = QStringLiteral("the program folder ") + folder + QStringLiteral(" is in use by ") +
          (taking.holderPid ? QStringLiteral("process ") + QString::number(*taking.holderPid)
                            : QStringLiteral("another process")) +
          QStringLiteral(" (it holds ") + ProgramFolderLockPath(folder) + u')';
  else
    why =
        QStringLiteral("the program folder ") + folder + QStringLiteral(" cannot be locked: ") + taking.error;
  err << program << ": " << why << "; nothing started" << Qt::endl;
  LogAlwaysEventFile(QStringLiteral("Vistrand, ") + QString::fromLatin1(program) +
                     QStringLiteral(" ??? ERROR, ") + why + QStringLiteral("; nothing started"));
  return std::nullopt;
}

}  // namespace vistrand::host

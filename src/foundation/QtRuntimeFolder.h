#pragma once

namespace vistrand {

// A program with a screen (even offscreen) makes Qt look up its runtime
// folder, and Qt warns on standard error when XDG_RUNTIME_DIR is not set (a
// service user, sudo -u, a cron job). Called before the application object:
// without XDG_RUNTIME_DIR it names the user's own /run/user/UID when there is
// one, else a folder of this user alone in the temporary folder (the one Qt
// would take), made with mode 0700.
void GiveQtARuntimeFolder();

}  // namespace vistrand

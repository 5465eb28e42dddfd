/*
 * Puts a thin layer between SQLite and its default file system, so that a test can make chosen
 * files fail while they are in use. The constructor registers the layer as SQLite's default, so it
 * has to exist before the connections that are to fail are opened. Open wraps the real file, and
 * the functions above it pass each call on; Write, Truncate and Sync first ask whether the file
 * matches the prefix and failing is on. Prefix, switch and both file systems are globals, so two
 * instances cannot live side by side.
 */
#include "hostdb/outbox/FailingJournalFiles.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>

namespace vistrand::test {
namespace {

// SQLite hands over a sqlite3_file pointer that is cast to this type, so base must stay the first
// member. The real file's own structure lies directly behind this one, in the same block of
// memory.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool target;
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs{};
std::string targetPrefix;
// Atomic, so a test can switch it while SQLite writes on another thread.
std::atomic<bool> failing{false};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }
bool Failing(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->target && failing.load(); }

int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (Failing(file)) return SQLITE_IOERR_WRITE;
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (Failing(file)) return SQLITE_IOERR_TRUNCATE;
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
  if (Failing(file)) return SQLITE_IOERR_FSYNC;
  return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

// Version 2 takes in the shared-memory calls that WAL mode needs. The two nulls are the
// memory-mapping calls of version 3, which SQLite does not look for at version 2.
const sqlite3_io_methods kShimMethods = {
    2,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  // SQLite passes a null name for temporary files, which are no target. A prefix match takes in
  // the files beside a database too: the prefix "/x/a.db" also covers "/x/a.db-wal".
  shim->target = name && std::strncmp(name, targetPrefix.c_str(), targetPrefix.size()) == 0;
  shim->base.pMethods = nullptr;
  const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
  // SQLite calls xClose after a failed open too if pMethods is set, so the shim shows methods just
  // when the real file has them.
  if (shim->real->pMethods) shim->base.pMethods = &kShimMethods;
  return rc;
}

}  // namespace

FailingJournalFiles::FailingJournalFiles(const QString& prefix) {
  targetPrefix = prefix.toStdString();
  failing = false;
  realVfs = sqlite3_vfs_find(nullptr);
  shimVfs = *realVfs;
  shimVfs.zName = "vistrand-failing-journal";
  // SQLite allocates this many bytes per file, so the size must hold both structures.
  shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
  // The other functions are copied from the real file system, so deleting a file or asking whether
  // it exists does not fail on demand.
  shimVfs.xOpen = Open;
  sqlite3_vfs_register(&shimVfs, 1);
}

FailingJournalFiles::~FailingJournalFiles() {
  sqlite3_vfs_unregister(&shimVfs);
  sqlite3_vfs_register(realVfs, 1);
}

void FailingJournalFiles::Fail(bool fail) { failing = fail; }

}  // namespace vistrand::test

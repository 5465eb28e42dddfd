/*
 * Builds a DVR's directory from the host database: first the DVR's own row, whose ID then keys the
 * camera queries. The whole camera list is asked for in one call; only when the database cannot
 * give it in usable form is each camera queried in turn. Database failures outside that one case
 * pass through to the caller.
 */
#include "server/DvrDirectory.h"

#include "display/ViewPaneTable.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/DatabaseWorker.h"

namespace vistrand {
namespace {

const QString kCamerasSelect = QStringLiteral("usp_DVR_Cameras_Select");
constexpr std::int16_t kCameraList = 1;
constexpr std::int16_t kOneCamera = 2;
const QString kIndexColumn = QStringLiteral("CameraIndex");
const QString kNameColumn = QStringLiteral("CameraName");
const QString kAddressColumn = QStringLiteral("GlobalAddressID");

// The list of the DVR's cameras (variant 1), or why the database gives none:
// no such variant, or rows without the camera's index. A failure of the
// database itself (unreachable, busy) is raised.
std::optional<QString> ReadCameraList(DatabaseConnection& connection, DvrDirectory& directory) {
  RecordSet cameras;
  try {
    cameras = RunProcedure(connection, kCamerasSelect, kCameraList,
                           {{QStringLiteral("@ID_DVR_Config"), directory.dvrRow}});
  } catch (const Failure& failure) {
    // These two errors count as the variant being unsupported and lead to the per-camera reads.
    // Anything else is rethrown, since an unreachable database would otherwise cost a failing call
    // for a camera that the list did not rule out.
    if (failure.number() != DatabaseError::kCommandFailed && failure.number() != DatabaseError::kItemNotFound)
      throw;
    return failure.description();
  }
  // Checked before a row is read, so a refused list leaves the camera map empty for the fallback.
  // A list with the right columns but no rows is still a list, and no fallback follows.
  for (const QString& column : {kIndexColumn, kNameColumn, kAddressColumn})
    if (!cameras.Columns().contains(column, Qt::CaseInsensitive))
      return QStringLiteral("its rows have no column ") + column;
  for (; !cameras.AtEnd(); cameras.MoveNext())
    directory.cameras[cameras.Text(kIndexColumn).toInt()] = {cameras.Text(kNameColumn),
                                                             cameras.Text(kAddressColumn)};
  return std::nullopt;
}

// Each camera the system knows, by itself (variant 2, as an alert once looked one up).
void ReadEachCamera(DatabaseConnection& connection, DvrDirectory& directory) {
  // One call for each possible index, up to kMaxCameras; an index without a row gets no entry in
  // the map.
  for (int index = 0; index < ViewPaneTable::kMaxCameras; ++index) {
    RecordSet camera = RunProcedure(connection, kCamerasSelect, kOneCamera,
                                    {{QStringLiteral("@ID_DVR_Config"), directory.dvrRow},
                                     {QStringLiteral("@CameraIndex"), QString::number(index)}});
    if (!camera.AtEnd()) directory.cameras[index] = {camera.Text(kNameColumn), camera.Text(kAddressColumn)};
  }
}

}  // namespace

std::optional<DvrDirectory> ReadDvrDirectory(DatabaseConnection& connection, const QString& ip) {
  RecordSet dvr =
      RunProcedure(connection, QStringLiteral("usp_DVR_Config_Select"), 15, {{QStringLiteral("@IP"), ip}});
  if (dvr.AtEnd()) return std::nullopt;
  DvrDirectory directory;
  directory.dvrRow = dvr.Text(QStringLiteral("ID"));
  directory.globalAddressId = dvr.Text(QStringLiteral("GlobalAddressID"));
  // The test is whether a reason came back, not whether its text is empty: nullopt means the list
  // was read.
  if (const std::optional<QString> noList = ReadCameraList(connection, directory)) {
    directory.noCameraList = *noList;
    ReadEachCamera(connection, directory);
  }
  return directory;
}

}  // namespace vistrand

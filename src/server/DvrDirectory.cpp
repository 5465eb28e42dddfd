#include "server/DvrDirectory.h"

#include "foundation/database/DatabaseWorker.h"

namespace vistrand {

std::optional<DvrDirectory> ReadDvrDirectory(DatabaseConnection& connection, const QString& ip) {
  RecordSet dvr =
      RunProcedure(connection, QStringLiteral("usp_DVR_Config_Select"), 15, {{QStringLiteral("@IP"), ip}});
  if (dvr.AtEnd()) return std::nullopt;
  DvrDirectory directory;
  directory.dvrRow = dvr.Text(QStringLiteral("ID"));
  directory.globalAddressId = dvr.Text(QStringLiteral("GlobalAddressID"));
  RecordSet cameras = RunProcedure(connection, QStringLiteral("usp_DVR_Cameras_Select"), 1,
                                   {{QStringLiteral("@ID_DVR_Config"), directory.dvrRow}});
  for (; !cameras.AtEnd(); cameras.MoveNext()) {
    directory.cameras[cameras.Text(QStringLiteral("CameraIndex")).toInt()] = {
        cameras.Text(QStringLiteral("CameraName")), cameras.Text(QStringLiteral("GlobalAddressID"))};
  }
  return directory;
}

}  // namespace vistrand

#pragma once

#include <QString>
#include <map>
#include <optional>

namespace vistrand {

class DatabaseConnection;

// What the host database says of one DVR and its cameras, as its alerts need it.
struct DvrDirectory {
  struct Camera {
    QString name;
    QString globalAddressId;
  };
  QString dvrRow;                 // the DVR's configuration row ("ID")
  QString globalAddressId;        // the host's address of the DVR
  std::map<int, Camera> cameras;  // by 0-based camera index
};

// Reads the DVR at address ip and its cameras (usp_DVR_Config_Select 15, then
// usp_DVR_Cameras_Select 1). Nothing when the database has no such DVR;
// raises the database Failure when it cannot be read.
std::optional<DvrDirectory> ReadDvrDirectory(DatabaseConnection& connection, const QString& ip);

}  // namespace vistrand

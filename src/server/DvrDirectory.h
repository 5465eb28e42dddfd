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
  // Why the cameras were read one by one: the database gives no list of a
  // DVR's cameras with their indexes. Empty when the list was read.
  QString noCameraList;
};

// Reads the DVR at address ip and its cameras (usp_DVR_Config_Select 15, then
// usp_DVR_Cameras_Select 1). A host database that keeps only the per-camera
// form (usp_DVR_Cameras_Select 2) has each camera read by itself. Nothing when
// the database has no such DVR; raises the database Failure when it cannot be read.
std::optional<DvrDirectory> ReadDvrDirectory(DatabaseConnection& connection, const QString& ip);

}  // namespace vistrand

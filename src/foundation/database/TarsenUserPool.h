#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The DVR login pool. Which logins are free is the database's business:
// GetTarsenUser takes one free login of the DVR (atomically, so two processes
// never get the same one), ReleaseTarsenUser hands it back.

// True with UserName and Password (as stored, encrypted) filled when a login
// was taken. text and text2 are the details of the error box; callSite is only printed.
bool GetTarsenUser(std::int32_t localID_DVR_Config, QString& UserName, QString& Password, const QString& text,
                   const QString& text2, std::int16_t callSite);

bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName, std::int16_t callSite);

}  // namespace vistrand

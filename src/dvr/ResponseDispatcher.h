#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "dvr/ResponseCases.h"

namespace vistrand {

// The response dispatcher of a display window: chooses by the first element
// which group of cases handles a parsed text, and catches every failure of
// the cases in one place.
class ResponseDispatcher {
 public:
  // A dispatcher with every group of cases of the system.
  ResponseDispatcher();

  void AddCases(std::unique_ptr<ResponseCases> cases);

  // True when the text was handled to its end.
  bool ProcessResponse(frmDisplayTemplate& window, const ResponseElements& sResult,
                       const QString& sResponseOrg);

 private:
  bool Dispatch(frmDisplayTemplate& window, const ResponseElements& sResult, const QString& sResponseOrg);
  ResponseCases* ForResponse(const QString& value) const;
  ResponseCases* ForEvent() const;

  std::vector<std::unique_ptr<ResponseCases>> cases_;
};

}  // namespace vistrand

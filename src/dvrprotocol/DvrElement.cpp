#include "dvrprotocol/DvrElement.h"

namespace vistrand {

QString DvrElementValue(const DvrElements& elements, QStringView name) {
  for (const auto& element : elements) {
    if (element.name == name) return element.value;
  }
  return {};
}

bool HasDvrElement(const DvrElements& elements, QStringView name) {
  for (const auto& element : elements) {
    if (element.name == name) return true;
  }
  return false;
}

}  // namespace vistrand

#pragma once

#include <QString>

#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// A parsed DVR response (sResult): element k of the text in order of
// appearance, its name as written and its value. Reading past the last
// element raises a Failure, like a bounds error on the array.
class ResponseElements {
 public:
  void Clear() { elements_.clear(); }
  void Assign(DvrElements elements) { elements_ = std::move(elements); }

  // Index of the last element (n of sResult(0 To 1, 0 To n)); -1 when empty.
  int UBound() const { return static_cast<int>(elements_.size()) - 1; }
  const QString& Name(int k) const;
  const QString& Value(int k) const;

 private:
  const DvrElement& At(int k) const;
  DvrElements elements_;
};

}  // namespace vistrand

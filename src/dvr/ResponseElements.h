#pragma once

#include <QString>
#include <vector>

namespace vistrand {

// A parsed DVR response (sResult): element k of the text in order of
// appearance, its name as written and its value. Reading past the last
// element raises a Failure, like a bounds error on the array.
class ResponseElements {
 public:
  struct Element {
    QString name;
    QString value;
  };

  void Clear() { elements_.clear(); }
  void Append(QString name, QString value) { elements_.push_back({std::move(name), std::move(value)}); }

  // Index of the last element (n of sResult(0 To 1, 0 To n)); -1 when empty.
  int UBound() const { return static_cast<int>(elements_.size()) - 1; }
  const QString& Name(int k) const;
  const QString& Value(int k) const;

 private:
  const Element& At(int k) const;
  std::vector<Element> elements_;
};

}  // namespace vistrand

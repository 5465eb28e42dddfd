#pragma once

#include <QByteArray>
#include <QString>

namespace vistrand {

// One registry value as a value query hands it over: a text or raw bytes.
struct RegistryValue {
  enum class Type { Text, Binary };

  Type type = Type::Text;
  QString text;
  QByteArray bytes;

  static RegistryValue Text(QString text) { return {Type::Text, std::move(text), {}}; }
  static RegistryValue Binary(QByteArray bytes) { return {Type::Binary, {}, std::move(bytes)}; }

  // What an eight-bit query of the other type reads: the bytes as characters, or the characters as bytes.
  QString asText() const { return type == Type::Text ? text : QString::fromLatin1(bytes); }
  QByteArray asBytes() const { return type == Type::Binary ? bytes : text.toLatin1(); }
};

}  // namespace vistrand

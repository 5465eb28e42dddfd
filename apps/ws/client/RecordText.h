#pragma once

#include <QByteArray>
#include <QString>

namespace vistrand::ws {

// A record that came from a server object, written for a person or for a program.
//   reply  41 OK                         {"type":"reply","code":41,"result":"OK","fields":[]}
//   grant  45 7 | BEGIN | END | FILE      {"type":"grant","code":45,"fields":["7","BEGIN","END","FILE"]}
//   event  10317 2009/12/11 14:15:50 ...  {"type":"event","EventID":10317,"DataTime":"...",...}
// Anything else is shown with its record characters made visible.
QString ReadableRecord(const QByteArray& record);
QByteArray JsonRecord(const QByteArray& record);

// The record's characters made visible: start, end and separator as <S>, <E>
// and |, tab, CR and LF as <TAB>, <CR> and <LF>.
QString VisibleRecord(const QByteArray& record);

// True when the record is a reply to a command (its code, then OK or NK).
bool IsReplyRecord(const QByteArray& record);
// True when that reply says OK.
bool IsOkReply(const QByteArray& record);

}  // namespace vistrand::ws

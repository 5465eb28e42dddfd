/*
 * Carries one command-line request over a workstation link and turns what happens into a single
 * exit code. Start arms the deadline and connects; once the client is ready the request's record
 * goes out, and each record that arrives is printed before it is judged. Refusal, closing,
 * timeout, reply and event count all end in Finish, which lets just the first of them through.
 */
#include "WorkstationTool.h"

#include "client/RecordText.h"

namespace vistrand::ws {

// client_ reads request_ and not the moved-from parameter, so request_ must stay declared before
// client_.
WorkstationTool::WorkstationTool(ToolRequest request, QTextStream& out, QTextStream& err)
    : request_(std::move(request)), out_(out), err_(err), client_(request_.secret, request_.name) {
  // TLS has to be set before Start connects.
  if (request_.tls) client_.UseTls(*request_.tls);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    // One timer covers both phases, so the client's state decides whether the link or the reply
    // was late.
    if (!client_.IsReady()) {
      err_ << "vistrand-ws: no authenticated link to " << request_.address.toString() << ':' << request_.port
           << Qt::endl;
      Finish(kExitNoLink);
    } else {
      err_ << "vistrand-ws: no reply within " << request_.waitMs << " ms" << Qt::endl;
      Finish(kExitNoReply);
    }
  });
  connect(&client_, &WorkstationClient::ready, this, &WorkstationTool::OnReady);
  connect(&client_, &WorkstationClient::recordReceived, this, &WorkstationTool::OnRecord);
  connect(&client_, &WorkstationClient::refused, this, [this] {
    err_ << "vistrand-ws: the server refused the authentication" << Qt::endl;
    Finish(kExitNoLink);
  });
  connect(&client_, &WorkstationClient::closed, this, [this] {
    // A close that follows Finish must not report a second result.
    if (finished_) return;
    if (!client_.IsReady() && !replied_ && eventsSeen_ == 0 && !request_.watch) {
      err_ << "vistrand-ws: no authenticated link to " << request_.address.toString() << ':' << request_.port
           << Qt::endl;
      Finish(kExitNoLink);
      return;
    }
    // Watching ends with the link; a command whose reply never came did not get one.
    Finish(request_.watch || replied_ ? kExitOk : kExitNoReply);
  });
}

void WorkstationTool::Start() {
  deadline_.start(request_.waitMs);
  client_.ConnectTo(request_.address, request_.port);
}

void WorkstationTool::OnReady() {
  if (!request_.record) {
    deadline_.stop();  // only watching: no reply to wait for
    return;
  }
  client_.SendRecord(*request_.record);
}

void WorkstationTool::OnRecord(const QByteArray& record) {
  if (finished_) return;
  out_ << (request_.json ? QString::fromUtf8(JsonRecord(record)) : ReadableRecord(record)) << Qt::endl;
  if (WorkstationClient::IsEventRecord(record)) {
    ++eventsSeen_;
    if (request_.watch && request_.events > 0 && eventsSeen_ >= request_.events) Finish(kExitOk);
    return;
  }
  if (replied_ || !request_.record || !IsReplyRecord(record)) return;
  replied_ = true;
  const int exitCode = IsOkReply(record) ? kExitOk : kExitRefused;
  // While watching, the reply stops the deadline, which would otherwise end the tool with
  // kExitNoReply; the event count or the closing link ends it later.
  if (request_.watch) {
    deadline_.stop();
    if (request_.events == 0 || eventsSeen_ < request_.events) return;
  }
  Finish(exitCode);
}

void WorkstationTool::Finish(int exitCode) {
  if (finished_) return;
  finished_ = true;
  deadline_.stop();
  out_.flush();
  emit finished(exitCode);
}

}  // namespace vistrand::ws

#include "SoakRun.h"

#include <algorithm>

#include "ProcessMemory.h"

namespace vistrand::soak {
namespace {

constexpr qint64 kTargetGrowthKb = 10 * 1024;

}  // namespace

SoakRun::SoakRun(SoakSettings settings, QTextStream& out) : settings_(std::move(settings)), out_(out) {
  for (int i = 0; i < settings_.clients; ++i) workstations_.push_back({nullptr, SoakRecords(0x50a4u + i)});
  tick_.setInterval(10);
  connect(&tick_, &QTimer::timeout, this, &SoakRun::Tick);
  report_.setInterval(settings_.reportSeconds * 1000);
  connect(&report_, &QTimer::timeout, this, &SoakRun::Report);
}

void SoakRun::Start() {
  startRss_ = ResidentKilobytes(settings_.serverPid);
  out_ << "soak: " << settings_.clients << " workstations, " << settings_.seconds << " s, "
       << settings_.malformedShare << "% malformed; server RSS at start " << startRss_ << " kB" << Qt::endl;
  for (Workstation& workstation : workstations_) Connect(workstation);
  elapsed_.start();
  tick_.start();
  report_.start();
  QTimer::singleShot(std::min(60, settings_.seconds) * 1000, this,
                     [this] { firstMinuteRss_ = ResidentKilobytes(settings_.serverPid); });
  QTimer::singleShot(settings_.seconds * 1000, this, &SoakRun::Finish);
}

void SoakRun::Connect(Workstation& workstation) {
  workstation.client = std::make_unique<ws::WorkstationClient>(settings_.secret);
  ws::WorkstationClient* client = workstation.client.get();
  connect(client, &ws::WorkstationClient::recordReceived, this, [this] { ++received_; });
  client->ConnectTo(settings_.address, settings_.port);
}

void SoakRun::Tick() {
  for (Workstation& workstation : workstations_) {
    ws::WorkstationClient& client = *workstation.client;
    if (client.state() == ws::WorkstationClient::State::Disconnected ||
        client.state() == ws::WorkstationClient::State::Refused) {
      ++reconnects_;
      Connect(workstation);
      continue;
    }
    client.TakeRecords();  // counted as they came; kept, they would slow this side's reading down
    if (!client.IsReady() || client.socket().bytesToWrite() > 256 * 1024) continue;
    for (int i = 0; i < settings_.recordsPerTick; ++i) {
      const QByteArray record = workstation.records.Next(settings_.malformedShare);
      client.SendRaw(record);
      ++sent_;
      bytes_ += record.size();
      if (workstation.records.LastClosesTheConnection()) break;
    }
  }
}

void SoakRun::Report() {
  out_ << "soak: t=" << elapsed_.elapsed() / 1000 << " s, server RSS "
       << ResidentKilobytes(settings_.serverPid) << " kB, records sent " << sent_ << " ("
       << bytes_ / (1024 * 1024) << " MiB), replies " << received_ << ", reconnects " << reconnects_
       << Qt::endl;
}

void SoakRun::Finish() {
  tick_.stop();
  report_.stop();
  Report();
  const qint64 endRss = ResidentKilobytes(settings_.serverPid);
  const qint64 base = firstMinuteRss_ >= 0 ? firstMinuteRss_ : startRss_;
  const bool held = endRss >= 0 && base >= 0 && endRss <= base + kTargetGrowthKb;
  out_ << "soak: server RSS at start " << startRss_ << " kB, after the first minute " << firstMinuteRss_
       << " kB, at the end " << endRss << " kB: " << (endRss - base)
       << " kB more than after the first minute "
       << "(target at most " << kTargetGrowthKb << " kB): " << (held ? "held" : "NOT held") << Qt::endl;
  emit finished(held ? 0 : 1);
}

}  // namespace vistrand::soak

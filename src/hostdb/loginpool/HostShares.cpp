/*
 * Works out how many DVRs this host should serve beside the other live hosts, and from that which
 * it may take and which it should hand over. Update brings in each round's view of the others,
 * while Configure, Taken and GivenBack adjust this host's own side between rounds. MayTake and
 * Handover then decide from that state. The state is guarded by mutex_, and methods ending in
 * Locked expect the caller to hold it. Until the first Update, and again after Forget, known_ is
 * false and MayTake refuses nothing.
 */
#include "hostdb/loginpool/HostShares.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/ProcessParts.h"

namespace vistrand {
namespace {

// The binary search needs keys in ascending order, as ReadDvrKeys and SelfLocked deliver them.
bool Lists(const std::vector<std::int32_t>& keys, std::int32_t key) {
  return std::binary_search(keys.begin(), keys.end(), key);
}

// What a DVR adds to the share of each of the candidates live hosts configured for it.
double ShareOfOneDvr(int candidates) { return 1.0 / std::max(1, candidates); }

// 30 times a third is 10, not a hair above it.
int ShareOfSum(double sum) { return static_cast<int>(std::ceil(sum - 1e-6)); }

}  // namespace

// Each DVR counts as one part divided among the hosts configured for it. With DVRs 1 and 2 shared
// by two hosts and DVR 3 only here, the share is 0.5 + 0.5 + 1 = 2. The list has to include self,
// or its own candidacy is not counted.
int FairShare(const LiveHost& self, const std::vector<LiveHost>& hosts) {
  std::unordered_map<std::int32_t, int> candidates;
  for (const LiveHost& host : hosts)
    for (const std::int32_t dvr : host.dvrs) ++candidates[dvr];
  double share = 0;
  for (const std::int32_t dvr : self.dvrs) {
    const auto found = candidates.find(dvr);
    share += ShareOfOneDvr(found == candidates.end() ? 0 : found->second);
  }
  return ShareOfSum(share);
}

std::uint64_t ShareRank(std::int32_t dvrConfig, const QString& host) {
  // FNV-1a over "key/host": the same on every machine, unlike qHash's per-process seed.
  std::uint64_t hash = 14695981039346656037ULL;
  // The slash keeps key and name apart: without it, key 1 with host "2x" and key 12 with host "x"
  // would hash the same text.
  for (const char byte : QByteArray::number(dvrConfig) + '/' + host.toUtf8()) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // give other ranks there.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

void HostShares::Configure(std::int32_t dvrConfig) {
  const std::lock_guard lock(mutex_);
  // One more DVR adds its part to the share: a start of thousands stays linear after the first view too.
  if (configured_.insert(dvrConfig).second) {
    // The sum is kept unrounded, because rounding each part would overcount: two halves make a
    // share of 1, not 2. A DVR already configured adds nothing.
    shareSum_ += PartOfLocked(dvrConfig);
    share_ = ShareOfSum(shareSum_);
  }
  PublishLocked();
}

void HostShares::SetConfigured(std::set<std::int32_t> dvrs) {
  const std::lock_guard lock(mutex_);
  configured_ = std::move(dvrs);
  // DVRs may have left the set as well as joined it, so the share is computed afresh.
  ReshareLocked();
  PublishLocked();
}

void HostShares::SetPeriodMs(qint64 periodMs) {
  const std::lock_guard lock(mutex_);
  settings_.periodMs = periodMs;
}

void HostShares::SetGraceMs(qint64 graceMs) {
  const std::lock_guard lock(mutex_);
  settings_.graceMs = graceMs;
}

void HostShares::Reset() {
  const std::lock_guard lock(mutex_);
  // A period of 0 also stops Handover until SetPeriodMs is called again; the grace time is kept.
  settings_.periodMs = 0;
  self_.clear();
  known_ = false;
  configured_.clear();
  serving_.clear();
  others_.clear();
  unservedSince_.clear();
  handedOverAt_.clear();
  // -1 marks that no handover has happened yet, so the first one is not held back by the spacing
  // test.
  lastHandoverMs_ = -1;
  handovers_ = 0;
  ReshareLocked();
  PublishLocked();
}

HostShares::Settings HostShares::settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

void HostShares::SetSelfName(const QString& name) {
  const std::lock_guard lock(mutex_);
  self_ = name;
}

QString HostShares::SelfName() const {
  const std::lock_guard lock(mutex_);
  return self_;
}

void HostShares::Update(const std::vector<LiveHost>& others, std::set<std::int32_t> serving, qint64 nowMs) {
  const std::lock_guard lock(mutex_);
  others_.clear();
  for (const LiveHost& host : others)
    if (host.name != self_) others_.push_back(host);
  serving_ = std::move(serving);
  known_ = true;
  // The loop below visits only configured DVRs, so entries for others have to be dropped here or
  // they would keep an old time.
  for (auto it = unservedSince_.begin(); it != unservedSince_.end();)
    it = configured_.contains(it->first) ? std::next(it) : unservedSince_.erase(it);
  for (const std::int32_t dvr : configured_) {
    const bool served =
        serving_.contains(dvr) ||
        std::any_of(others_.begin(), others_.end(), [&](const auto& h) { return Lists(h.serving, dvr); });
    if (served)
      unservedSince_.erase(dvr);
    else
      unservedSince_.emplace(dvr, nowMs);  // the first round that saw it served by nobody
  }
  const qint64 holdOffMs = kHoldOffPeriods * settings_.periodMs;
  for (auto it = handedOverAt_.begin(); it != handedOverAt_.end();)
    it = nowMs - it->second >= holdOffMs ? handedOverAt_.erase(it) : std::next(it);
  // Comes after others_ is replaced, since the share depends on what the other hosts are
  // configured for.
  ReshareLocked();
  PublishLocked();
}

// What this host serves and what it recently handed over is kept, because both are its own
// knowledge and not the database's.
void HostShares::Forget() {
  const std::lock_guard lock(mutex_);
  known_ = false;
  others_.clear();
  unservedSince_.clear();
  ReshareLocked();
  PublishLocked();
}

void HostShares::Taken(std::int32_t dvrConfig) {
  const std::lock_guard lock(mutex_);
  // A DVR that is not configured is not counted, so it does not use up part of the share.
  if (configured_.contains(dvrConfig)) serving_.insert(dvrConfig);
  PublishLocked();
}

void HostShares::GivenBack(std::int32_t dvrConfig) {
  const std::lock_guard lock(mutex_);
  serving_.erase(dvrConfig);
  PublishLocked();
}

// The sets iterate in ascending order, which gives the sorted vectors that Lists needs.
LiveHost HostShares::SelfLocked() const {
  return LiveHost{self_, 0, 0, {configured_.begin(), configured_.end()}, {serving_.begin(), serving_.end()}};
}

void HostShares::ReshareLocked() {
  // FairShare of this host among others_, with what Configure needs to add one DVR to it.
  othersConfiguredFor_.clear();
  for (const LiveHost& host : others_)
    for (const std::int32_t dvr : host.dvrs) ++othersConfiguredFor_[dvr];
  shareSum_ = 0;
  for (const std::int32_t dvr : configured_) shareSum_ += PartOfLocked(dvr);
  share_ = ShareOfSum(shareSum_);
}

// othersConfiguredFor_ leaves this host out, hence the 1: two other hosts configured for the DVR
// make its part 1/3.
double HostShares::PartOfLocked(std::int32_t dvrConfig) const {
  const auto others = othersConfiguredFor_.find(dvrConfig);
  return ShareOfOneDvr(1 + (others == othersConfiguredFor_.end() ? 0 : others->second));
}

bool HostShares::MayTake(std::int32_t dvrConfig, qint64 nowMs, QString* why) const {
  const std::lock_guard lock(mutex_);
  if (!known_ || !configured_.contains(dvrConfig) || serving_.contains(dvrConfig)) return true;
  const int share = share_;
  // Below its share the host may take the DVR at once, even one it has just handed over. The
  // hold-off and grace tests below matter only at or above the share.
  if (static_cast<int>(serving_.size()) < share) return true;
  const auto handed = handedOverAt_.find(dvrConfig);
  const bool holdingOff =
      handed != handedOverAt_.end() && nowMs - handed->second < kHoldOffPeriods * settings_.periodMs;
  const auto unserved = unservedSince_.find(dvrConfig);
  // A DVR that nobody has served for the whole grace time may be taken beyond the share, so it is
  // not left idle. A recent handover blocks this, which gives the other host time to take it.
  if (!holdingOff && unserved != unservedSince_.end() && nowMs - unserved->second >= settings_.graceMs)
    return true;
  if (why) {
    *why = QStringLiteral("this host serves %1 DVR(s), its share of %2 among %3 live host(s)")
               .arg(serving_.size())
               .arg(share)
               .arg(others_.size() + 1);
    if (holdingOff)
      *why += QStringLiteral(", and it handed this DVR over moments ago");
    else if (unserved != unservedSince_.end())
      *why += QStringLiteral(", and the DVR has been served by nobody for less than the grace period");
  }
  return false;
}

// Gives up at most one DVR per call, and only while this host serves more than its share and a
// host below its own share could take it.
std::optional<std::int32_t> HostShares::Handover(qint64 nowMs) {
  const std::lock_guard lock(mutex_);
  if (!known_ || settings_.periodMs <= 0) return std::nullopt;
  // Half a period: rounds that come a little early still hand over once a period.
  if (lastHandoverMs_ >= 0 && nowMs - lastHandoverMs_ < settings_.periodMs / 2) return std::nullopt;
  std::vector<LiveHost> hosts = others_;
  // This host goes in last, so hosts.back() is its entry, and the shares of all hosts are worked
  // out from the same list.
  hosts.push_back(SelfLocked());
  if (static_cast<int>(serving_.size()) <= FairShare(hosts.back(), hosts)) return std::nullopt;
  // Only a DVR that a host below its share is configured for: that host takes it.
  std::set<std::int32_t> wanted;
  // If this host serves 4 with a share of 2 and another serves none with a share of 2, each DVR
  // the other is configured for is wanted.
  for (const LiveHost& host : others_) {
    if (static_cast<int>(host.serving.size()) >= FairShare(host, hosts)) continue;
    for (const std::int32_t dvr : host.dvrs)
      if (!Lists(host.serving, dvr)) wanted.insert(dvr);
  }
  std::optional<std::int32_t> chosen;
  for (const std::int32_t dvr : serving_) {
    if (!wanted.contains(dvr)) continue;
    // The lowest rank for this host's name wins, so the same state gives the same choice.
    if (!chosen || ShareRank(dvr, self_) < ShareRank(*chosen, self_)) chosen = dvr;
  }
  if (!chosen) return std::nullopt;
  // The DVR leaves serving_ at once, so the next decision already counts without it; a later
  // GivenBack for it changes nothing.
  serving_.erase(*chosen);
  handedOverAt_[*chosen] = nowMs;
  lastHandoverMs_ = nowMs;
  ++handovers_;
  PublishLocked();
  return chosen;
}

HostShares::Figures HostShares::figures() const {
  const std::lock_guard lock(mutex_);
  return FiguresLocked();
}

HostShares::Figures HostShares::FiguresLocked() const {
  Figures figures;
  figures.known = known_;
  figures.hostsLive = static_cast<int>(others_.size()) + 1;
  // Before the others are known, this host counts on serving everything it is configured for.
  figures.share = known_ ? share_ : static_cast<int>(configured_.size());
  figures.serving = static_cast<int>(serving_.size());
  figures.configured = static_cast<int>(configured_.size());
  figures.handovers = handovers_;
  for (const LiveHost& host : others_) figures.hosts << host.name;
  figures.hosts << self_;
  figures.hosts.sort();
  return figures;
}

// The beat age stays 0, since BeatHost does not send it.
LiveHost HostShares::Self(std::int32_t leaseSeconds) const {
  const std::lock_guard lock(mutex_);
  LiveHost self = SelfLocked();
  self.leaseSeconds = leaseSeconds;
  return self;
}

HostShares& Shares() { return ProcessPart<HostShares>(); }

}  // namespace vistrand

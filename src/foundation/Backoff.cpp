#include "foundation/Backoff.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace vistrand {
namespace {

Backoff::Settings Sane(Backoff::Settings s) {
  s.initialMs = std::max(1, s.initialMs);
  s.maximumMs = std::max(s.initialMs, s.maximumMs);
  s.jitter = std::isfinite(s.jitter) ? std::clamp(s.jitter, 0.0, 1.0) : 0.0;
  return s;
}

// The wait after base: twice base, at most maximumMs.
int Doubled(int base, int maximumMs) { return base > maximumMs / 2 ? maximumMs : base * 2; }

}  // namespace

Backoff::Backoff() : Backoff(Settings{}) {}

Backoff::Backoff(Settings settings, RandomSource random)
    : settings_(Sane(settings)),
      random_(random ? std::move(random)
                     : RandomSource([] { return QRandomGenerator::global()->generateDouble(); })),
      baseMs_(settings_.initialMs) {}

void Backoff::setSettings(Settings settings) {
  settings_ = Sane(settings);
  baseMs_ = std::clamp(baseMs_, settings_.initialMs, settings_.maximumMs);
  if (attempts_ == 0) baseMs_ = settings_.initialMs;
}

int Backoff::BaseDelayAfter(const Settings& settings, int attempts) {
  const Settings sane = Sane(settings);
  int base = sane.initialMs;
  for (int k = 0; k < attempts && base < sane.maximumMs; ++k) base = Doubled(base, sane.maximumMs);
  return base;
}

int Backoff::nextDelayMs() {
  const int base = baseMs_;
  baseMs_ = Doubled(base, settings_.maximumMs);
  ++attempts_;
  const double draw = std::clamp(random_(), 0.0, 1.0);
  const int cut = static_cast<int>(std::floor(base * settings_.jitter * draw));
  return std::max(1, base - cut);
}

void Backoff::reset() {
  baseMs_ = settings_.initialMs;
  attempts_ = 0;
}

}  // namespace vistrand

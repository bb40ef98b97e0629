#include "lab/bus.h"

#include <algorithm>

#include "text/number_text.h"

namespace lab {

std::string Hex2(unsigned v) { return numtext::HexText(v, 2); }

std::string Hex4(unsigned v) { return numtext::HexText(v, 4); }

bool Device::Input(int pin) const { return bus_ != nullptr ? bus_->InputLevel(*this, pin) : Pull(pin); }

void Device::OutputsChanged(int first, int count, Time now) {
  if (bus_ != nullptr) bus_->OutputsChanged(*this, first, count, now);
}

void Device::Rescheduled() {
  if (bus_ != nullptr) bus_->Reschedule();
}

// The 8085's own lines: TRAP, RST 7.5, 6.5, 5.5 and SID are its inputs
// (pulled low: a line nothing drives never interrupts), SOD its output.
class Bus::Cpu final : public Device {
 public:
  enum Pin { kTrap, kRst75, kRst65, kRst55, kSid, kSod, kPins };
  explicit Cpu(Bus& bus) : Device("cpu", -1), owner_(bus) {}

  int PinCount() const override { return kPins; }
  std::string PinName(int pin) const override {
    static const char* names[] = {"TRAP", "RST7.5", "RST6.5", "RST5.5", "SID", "SOD"};
    return names[pin];
  }
  bool Drives(int pin) const override { return pin == kSod; }
  bool Level(int pin) const override { return pin == kSod && sod_; }
  bool Pull(int) const override { return false; }
  void InputsChanged(Time) override {
    const bool trap = Input(kTrap), r75 = Input(kRst75);
    if (trap && !trap_ && owner_.processor_ != nullptr) owner_.processor_->RaiseTrap();
    if (r75 && !r75_ && owner_.processor_ != nullptr) owner_.processor_->RaiseRst75();
    trap_ = trap;
    r75_ = r75;
    Levels();
  }
  void Levels() {
    owner_.levelMask_ = static_cast<uint8_t>((net(kRst65) >= 0 ? 0x20 : 0) | (net(kRst55) >= 0 ? 0x10 : 0));
    owner_.levelBits_ = static_cast<uint8_t>((net(kRst65) >= 0 && Input(kRst65) ? 0x20 : 0) |
                                           (net(kRst55) >= 0 && Input(kRst55) ? 0x10 : 0));
  }
  void SetSod(bool level, Time now) {
    if (level == sod_) return;
    sod_ = level;
    OutputsChanged(kSod, 1, now);
  }
  void Reset(Time now) override {
    SetSod(false, now);
    trap_ = Input(kTrap);
    r75_ = Input(kRst75);
  }
  bool sid() const { return Input(kSid); }

 private:
  Bus& owner_;
  bool sod_ = false, trap_ = false, r75_ = false;
};

Bus::Bus() {
  auto cpu = std::make_unique<Cpu>(*this);
  cpu_ = cpu.get();
  static_cast<Device*>(cpu_)->bus_ = this;
  static_cast<Device*>(cpu_)->nets_.assign(static_cast<std::size_t>(cpu_->PinCount()), -1);
  devices_.push_back(std::move(cpu));
}

Bus::~Bus() = default;

Device& Bus::cpu() { return *cpu_; }

std::string Bus::Add(std::unique_ptr<Device> d) {
  for (int i = 0; i < d->PortCount(); ++i) {
    const int p = d->port() + i;
    if (p > 0xFF) return d->name() + " would reach past port FFh";
    if (p == 0x18 || p == 0x19) return "ports 18h and 19h are the kit's display: no device there";
    if (ports_[static_cast<std::size_t>(p)] != nullptr)
      return "port " + Hex2(static_cast<unsigned>(p)) + "h is taken by " + ports_[static_cast<std::size_t>(p)]->name();
  }
  if (Find(d->name()) != nullptr) return "there is already a " + d->name() + " on the bench";
  Sync();
  d->bus_ = this;
  d->nets_.assign(static_cast<std::size_t>(d->PinCount()), -1);
  for (int i = 0; i < d->PortCount(); ++i) ports_[static_cast<std::size_t>(d->port() + i)] = d.get();
  d->AdvanceTo(clock_);
  d->Reset(clock_);
  devices_.push_back(std::move(d));
  UpdateActive();
  Reschedule();
  return {};
}

void Bus::Remove(Device* d) {
  if (d == cpu_) return;
  Sync();
  for (int pin = 0; pin < d->PinCount(); ++pin) Disconnect({d, pin});
  for (Device*& p : ports_)
    if (p == d) p = nullptr;
  devices_.erase(std::remove_if(devices_.begin(), devices_.end(), [d](const auto& u) { return u.get() == d; }),
                 devices_.end());
  UpdateActive();
  Reschedule();
}

Device* Bus::Find(std::string_view name) const {
  for (const auto& d : devices_)
    if (d->name() == name) return d.get();
  return nullptr;
}

bool Bus::Resolve(int net) const {
  bool driven = false, level = true, pulled = true;
  for (const Endpoint& e : nets_[static_cast<std::size_t>(net)]) {
    if (e.device->Drives(e.pin)) {
      driven = true;
      level = level && e.device->Level(e.pin);
    } else {
      pulled = pulled && e.device->Pull(e.pin);
    }
  }
  return driven ? level : pulled;
}

bool Bus::InputLevel(const Device& d, int pin) const {
  const int n = d.net(pin);
  if (n < 0) return d.Pull(pin);
  return levels_[static_cast<std::size_t>(n)] != 0;
}

void Bus::Connect(Endpoint a, Endpoint b) {
  Sync();
  int na = a.device->net(a.pin), nb = b.device->net(b.pin);
  if (na >= 0 && na == nb) return;
  if (na < 0 && nb < 0) {
    // A free net, or a new one.
    int free = -1;
    for (std::size_t i = 0; i < nets_.size(); ++i)
      if (nets_[i].empty()) {
        free = static_cast<int>(i);
        break;
      }
    if (free < 0) {
      free = static_cast<int>(nets_.size());
      nets_.emplace_back();
      levels_.push_back(1);
    }
    na = free;
  }
  if (na < 0) std::swap(a, b), std::swap(na, nb);
  // b (alone, or with its whole net) joins net na.
  std::vector<Endpoint> moving;
  if (nb < 0) {
    moving.push_back(b);
  } else {
    moving.swap(nets_[static_cast<std::size_t>(nb)]);
  }
  if (a.device->net(a.pin) < 0) moving.push_back(a);
  for (const Endpoint& e : moving) {
    e.device->nets_[static_cast<std::size_t>(e.pin)] = na;
    nets_[static_cast<std::size_t>(na)].push_back(e);
  }
  const bool level = Resolve(na);
  levels_[static_cast<std::size_t>(na)] = level;
  std::vector<int> changed{na};
  Notify(changed, clock_);
  UpdateActive();
  Reschedule();
}

void Bus::Disconnect(Endpoint e) {
  const int n = e.device->net(e.pin);
  if (n < 0) return;
  Sync();
  std::vector<Endpoint>& members = nets_[static_cast<std::size_t>(n)];
  members.erase(std::remove_if(members.begin(), members.end(),
                               [&e](const Endpoint& m) { return m.device == e.device && m.pin == e.pin; }),
                members.end());
  e.device->nets_[static_cast<std::size_t>(e.pin)] = -1;
  // A net of one pin is no wire.
  if (members.size() == 1) {
    members.front().device->nets_[static_cast<std::size_t>(members.front().pin)] = -1;
    Device* last = members.front().device;
    members.clear();
    last->AdvanceTo(clock_);
    last->InputsChanged(clock_);
  } else if (!members.empty()) {
    levels_[static_cast<std::size_t>(n)] = Resolve(n);
    std::vector<int> changed{n};
    Notify(changed, clock_);
  }
  e.device->AdvanceTo(clock_);
  e.device->InputsChanged(clock_);
  UpdateActive();
  Reschedule();
}

void Bus::OutputsChanged(Device& d, int first, int count, Time now) {
  std::vector<int> changed;
  for (int pin = first; pin < first + count; ++pin) {
    const int n = d.net(pin);
    if (n < 0) continue;
    const bool level = Resolve(n);
    if (level == (levels_[static_cast<std::size_t>(n)] != 0)) continue;
    levels_[static_cast<std::size_t>(n)] = level;
    if (std::find(changed.begin(), changed.end(), n) == changed.end()) changed.push_back(n);
  }
  if (!changed.empty()) Notify(changed, now);
}

void Bus::Notify(const std::vector<int>& changedNets, Time now) {
  // Every input on the nets hears, the source's own too (a chip's output
  // wired to one of its inputs). A ring of devices that keep answering
  // each other is cut off.
  if (depth_ > 32) return;
  ++depth_;
  std::vector<Device*> listeners;
  for (int n : changedNets)
    for (const Endpoint& e : nets_[static_cast<std::size_t>(n)])
      if (!e.device->Drives(e.pin) &&
          std::find(listeners.begin(), listeners.end(), e.device) == listeners.end())
        listeners.push_back(e.device);
  for (Device* l : listeners) {
    l->AdvanceTo(now);
    l->InputsChanged(now);
  }
  --depth_;
}

void Bus::Reschedule() {
  Time due = kNever;
  for (const auto& d : devices_) due = std::min(due, d->NextEvent());
  due_ = due;
}

void Bus::RunDue(Time until) {
  // The devices' events in the order of their times.
  for (int guard = 0; guard < 1'000'000; ++guard) {
    Device* next = nullptr;
    Time at = kNever;
    for (const auto& d : devices_) {
      const Time t = d->NextEvent();
      if (t < at) at = t, next = d.get();
    }
    if (next == nullptr || at > until) break;
    next->AdvanceTo(at);
  }
  Reschedule();
}

void Bus::Sync() {
  RunDue(clock_);
  for (const auto& d : devices_) d->AdvanceTo(clock_);
}

uint8_t Bus::In(int port) {
  Device* d = AtPort(port);
  const Time at = clock_ + kIoAt;
  RunDue(at);
  d->AdvanceTo(at);
  const uint8_t v = d->In((port & 0xFF) - d->port(), at);
  Reschedule();
  return v;
}

void Bus::Out(int port, uint8_t v) {
  Device* d = AtPort(port);
  const Time at = clock_ + kIoAt;
  RunDue(at);
  d->AdvanceTo(at);
  d->Out((port & 0xFF) - d->port(), v, at);
  Reschedule();
}

bool Bus::Sid() const { return cpu_->sid(); }

void Bus::Sod(bool level) { cpu_->SetSod(level, clock_ + 4); }

void Bus::ResetAll() {
  Sync();
  for (const auto& d : devices_) d->Reset(clock_);
  Reschedule();
}

void Bus::Clear() {
  Sync();
  while (devices_.size() > 1) Remove(devices_.back().get());
  for (int pin = 0; pin < cpu_->PinCount(); ++pin) Disconnect({cpu_, pin});
  nets_.clear();
  levels_.clear();
  UpdateActive();
}

void Bus::UpdateActive() {
  bool any = devices_.size() > 1;
  for (int pin = 0; pin < cpu_->PinCount(); ++pin) any = any || cpu_->net(pin) >= 0;
  active_ = any;
  cpu_->Levels();
}

}  // namespace lab

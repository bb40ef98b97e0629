// The lab bench's bus: chips on the processor's I/O ports, lab boards on
// the chips' pins, and the wires between them.
//
// A device answers IN and OUT at its ports and advances with the
// processor's time, counted in T-states of a 3.072 MHz 8085 since the bench
// began. The processor tells the bus how long each instruction took
// (Elapse); a device is brought up to date only when it is touched (a port
// access, a pin it listens to, a look at its state) or when it said that
// one of its output lines may change (NextEvent), so a device that nobody
// touches costs nothing.
//
// Pins are joined into nets by wires. A net's level is the AND of the
// outputs that drive it (a low wins); with none, the AND of what its inputs
// are pulled to (a chip's input reads high, a lamp pulls low). When a net
// changes, every device with an input on it hears of it once
// (InputsChanged), after the device has been advanced to that moment.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

namespace lab {

using Time = int64_t;
inline constexpr Time kNever = std::numeric_limits<Time>::max();
inline constexpr double kProcessorHz = 3'072'000;
// An IN or OUT reaches its device at the end of the instruction: the data
// is taken in T3 of its third machine cycle, its tenth T-state.
inline constexpr Time kIoAt = 10;

class Bus;
class Board;

class Device {
 public:
  virtual ~Device() = default;

  // What the device is, for the bench's code that needs the chip or board
  // itself: the kit is built without run-time type information (the page's
  // size), so As<T>(device) asks this instead of a dynamic_cast.
  enum class Type { kOther, kI8255, kI8253, kBoard, kSwitches, kAdc, kKeys, kDac, kScope };
  virtual Type type() const { return Type::kOther; }
  bool IsBoard() const { return type() >= Type::kBoard; }

  // "8255@80", "8253@84", "leds", "cpu".
  const std::string& name() const { return name_; }
  // The first port and how many the device answers (0: none).
  int port() const { return port_; }
  virtual int PortCount() const { return 0; }
  virtual uint8_t In(int /*offset*/, Time /*now*/) { return 0xFF; }
  virtual void Out(int /*offset*/, uint8_t /*v*/, Time /*now*/) {}

  // Advances the device's own clock to `now` (never backwards).
  virtual void AdvanceTo(Time /*now*/) {}
  // When, after the time it was advanced to, one of its outputs may next
  // change by itself; kNever when none will.
  virtual Time NextEvent() const { return kNever; }

  // Pins: numbered from 0; names as `wire` writes them after the dot.
  virtual int PinCount() const { return 0; }
  virtual std::string PinName(int /*pin*/) const { return {}; }
  // Whether the pin drives its net now, and the level it drives.
  virtual bool Drives(int /*pin*/) const { return false; }
  virtual bool Level(int /*pin*/) const { return false; }
  // The level an input pulls a net to that nothing drives.
  virtual bool Pull(int /*pin*/) const { return true; }
  // Some input of the device changed level at `now` (the device has been
  // advanced to `now`).
  virtual void InputsChanged(Time /*now*/) {}

  // Power-on state (wiring kept).
  virtual void Reset(Time /*now*/) {}
  // The device's value in the `bench` object (a JSON value), appended.
  virtual void AppendJson(std::string& /*out*/) const {}

  Bus* bus() const { return bus_; }
  int net(int pin) const { return pin < static_cast<int>(nets_.size()) ? nets_[static_cast<std::size_t>(pin)] : -1; }

 protected:
  Device(std::string name, int port) : name_(std::move(name)), port_(port) {}
  // The level of an input pin's net as the device sees it.
  bool Input(int pin) const;
  // The device changed the level or direction of pins [first, first+count).
  void OutputsChanged(int first, int count, Time now);
  // The device's NextEvent changed.
  void Rescheduled();

 private:
  friend class Bus;
  std::string name_;
  int port_;
  Bus* bus_ = nullptr;
  std::vector<int> nets_;
};

// The device as a T (a chip or board class with its kType), or nullptr.
template <class T>
T* As(Device* d) {
  if constexpr (std::is_same_v<std::remove_const_t<T>, Board>) return d != nullptr && d->IsBoard() ? static_cast<T*>(d) : nullptr;
  else return d != nullptr && d->type() == T::kType ? static_cast<T*>(d) : nullptr;
}
template <class T>
const T* As(const Device* d) {
  return As<const T>(const_cast<Device*>(d));
}

// The processor's own lines as the bus drives them: TRAP and RST 7.5 on a
// rising edge, RST 6.5 and 5.5 by their level (see Bus::LevelInterrupts).
class ProcessorLines {
 public:
  virtual void RaiseTrap() = 0;
  virtual void RaiseRst75() = 0;

 protected:
  ~ProcessorLines() = default;
};

struct Endpoint {
  Device* device;
  int pin;
};

class Bus {
 public:
  Bus();
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Whether any device holds a port or a processor line is wired: when not,
  // the processor takes none of the bus's paths.
  bool active() const { return active_; }

  // The processor's lines; nullptr: none (the lines are then inert).
  void SetProcessor(ProcessorLines* p) { processor_ = p; }

  // Adds a device; an error message when one of its ports is the kit's
  // display or another device's, and nothing changes.
  std::string Add(std::unique_ptr<Device> d);
  void Remove(Device* d);
  Device* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<Device>>& devices() const { return devices_; }
  Device* AtPort(int port) const { return ports_[static_cast<std::size_t>(port & 0xFF)]; }
  Device& cpu();

  // Joins two pins into one net, or takes a pin off its net.
  void Connect(Endpoint a, Endpoint b);
  void Disconnect(Endpoint e);
  const std::vector<std::vector<Endpoint>>& nets() const { return nets_; }
  bool NetLevel(int net) const { return levels_[static_cast<std::size_t>(net)]; }

  // The processor's side: an instruction of t T-states has run.
  void Elapse(int t) {
    clock_ += t;
    if (clock_ >= due_) RunDue(clock_);
  }
  Time now() const { return clock_; }
  // IN and OUT of the instruction being executed (at now() + kIoAt).
  bool Claims(int port) const { return ports_[static_cast<std::size_t>(port & 0xFF)] != nullptr; }
  uint8_t In(int port);
  void Out(int port, uint8_t v);
  // The exact model's serial lines.
  bool Sid() const;
  void Sod(bool level);
  // RST 6.5 and 5.5 follow their wired lines' levels: `mask` the pending
  // bits (RIM bits 5 and 4) that are wired, `bits` those whose line is high.
  uint8_t levelMask() const { return levelMask_; }
  uint8_t levelBits() const { return levelBits_; }

  // Brings every device up to now(), its due events on the way.
  void Sync();
  // Resets every device (wiring kept).
  void ResetAll();
  // Removes every device and wire.
  void Clear();

  // Called by devices (through Device's helpers).
  bool InputLevel(const Device& d, int pin) const;
  void OutputsChanged(Device& d, int first, int count, Time now);
  void Reschedule();

 private:
  class Cpu;
  void RunDue(Time until);
  bool Resolve(int net) const;
  void UpdateActive();
  void Notify(const std::vector<int>& changedNets, Time now);

  std::vector<std::unique_ptr<Device>> devices_;
  std::array<Device*, 256> ports_{};
  std::vector<std::vector<Endpoint>> nets_;
  std::vector<char> levels_;
  Cpu* cpu_ = nullptr;
  ProcessorLines* processor_ = nullptr;
  Time clock_ = 0;
  Time due_ = kNever;
  bool active_ = false;
  int depth_ = 0;
  uint8_t levelMask_ = 0, levelBits_ = 0;
};

// Text helpers shared by the chips and boards.
std::string Hex2(unsigned v);
std::string Hex4(unsigned v);

}  // namespace lab

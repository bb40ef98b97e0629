// The bench: the chips on the processor's ports, the boards, the wires,
// and the commands that make them (`device`, `wire`, `set`, ...), the
// bench file that saves them, and the `bench` object that shows them.
//
//   lab::Bench bench;                        // one per kit
//   bench.Command("device 8255 80");         // "" or what is wrong
//   bench.Command("wire leds 8255@80.A");
//   bench.SetInput("switches", "0F");
//   std::string json = bench.StateJson();
//
// Its Bus is what the processor models talk to; it is active (the models
// take its paths) only while a chip is on it or a processor line is wired.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/bus.h"

namespace lab {

class Board;

class Bench {
 public:
  // The 8253's clock when `device` names none: the 8085's CLK OUT at
  // 3.072 MHz halved (the 8253 itself runs to 2.6 MHz).
  static constexpr long kDefaultTimerHz = 1'536'000;
  // A bench file larger than this is none.
  static constexpr std::size_t kMaxFile = 1 << 20;

  Bench();
  ~Bench();
  Bus& bus() { return bus_; }

  // One command line (device, wire, set, unwire, remove, reset, clear):
  // "" when done, else the message, and nothing changed.
  std::string Command(std::string_view line);
  std::string Command(const std::vector<std::string>& words);

  // A bench file (its text, or a path): replaces the whole bench; on an
  // error the bench is left as it was.
  std::string LoadJson(std::string_view json);
  std::string LoadFile(const std::string& path);
  // The bench as a bench file.
  std::string SaveJson() const;

  // A board's input by the grader's names: "switches" (a byte), "knob0" to
  // "knob7" (a byte), "keyRC" ("1" or "0"). "" or the message.
  std::string SetInput(std::string_view name, std::string_view value);

  // The `bench` object, and one board's value in it ("" when absent).
  std::string StateJson();
  std::string BoardJson(std::string_view board);
  // The DAC's and the scope's traces from bus time `from` on, for drawing.
  std::string ScopeJson(Time from);

  bool empty() const { return bus_.devices().size() <= 1 && records_.empty(); }

 private:
  // A `wire` line as typed, and the pairs of pins it joined.
  struct Record {
    std::vector<std::string> words;
    std::vector<std::pair<Endpoint, Endpoint>> joins;
  };
  std::string AddDevice(const std::vector<std::string>& w);
  std::string Wire(const std::vector<std::string>& w);
  std::string Set(const std::vector<std::string>& w);
  std::string Unwire(const std::string& name);
  std::string Remove(const std::string& name);
  Board* FindBoard(std::string_view kind) const;
  static bool Names(const Record& r, const std::string& name);
  // Drops the records that `which` (a test of a Record) picks, and the
  // boards they wired.
  template <class Which>
  void Drop(const Which& which);
  void Rebuild();
  void AppendWires(std::string& out) const;

  Bus bus_;
  std::vector<Record> records_;  // in the order they were made
};

}  // namespace lab

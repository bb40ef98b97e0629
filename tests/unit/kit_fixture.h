// A whole kit in one line, headless, on a store in memory: poke bytes,
// press the keys and operations, run frames at 64 a second as
// `kit85 script` does.
//
//   Kit kit;
//   kit.Poke(0x2000, {"3E", "05", "76"});
//   kit.Run("2000");
//   kit.Frames();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "shell_fixture.h"

// The main scene from the first frame, with the processor's view of it.
struct Kit : ShellKit {
  Kit() { BootMain(); }

  Exicuter& cpu() { return *app->main()->exicuter; }
  Display& display() { return *app->main()->display; }
  Dat& dat() { return *app->main()->dat; }
  const std::string& Text(const std::string& label) { return engine().ui().Label(label).text(); }
  const std::string& console() { return Text("console"); }

  // Saves each text at address, address + 1, ...
  void Poke(int32_t address, std::initializer_list<const char*> texts) {
    for (const char* t : texts) dat().save(Hexconverter::Tohexadecimal4D(address++), t);
  }
  std::string Load(int32_t address) { return dat().Load(Hexconverter::Tohexadecimal4D(address)); }

  // Each character a hexadecimal key.
  void Keys(const std::string& keys) {
    for (char c : keys) Press(std::string("key") + c);
  }
  // GO, the four digits of the start address, and the run key.
  void Run(const std::string& address) {
    Press("GO");
    Keys(address);
    Press("Fill");
  }
  // Frames until the run has ended (at most limit frames).
  void Finish(uint64_t limit = 100000) {
    for (uint64_t i = 0; i < limit && cpu().RunExecute; ++i) Frames();
  }
  // The five flags as one text, S Z AC P CY: "01010".
  std::string Flags() {
    const Exicuter& c = cpu();
    std::string f;
    for (int32_t v : {c.Sign, c.Zero, c.AxCy, c.Par, c.Car}) f += static_cast<char>('0' + v);
    return f;
  }
  void SetFlags(const std::string& szapc) {
    Exicuter& c = cpu();
    int32_t* fields[5] = {&c.Sign, &c.Zero, &c.AxCy, &c.Par, &c.Car};
    for (int i = 0; i < 5; ++i) *fields[i] = szapc[i] == '1' ? 1 : 0;
  }
};

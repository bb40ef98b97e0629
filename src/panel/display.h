// The front panel: a four-character address field and a two-character data
// field on six seven-segment digits, the keypad logic that edits them, and
// the error display of the whole kit ("Err-" and a code).
//
// Programs also drive the six digits through output ports 18h (a segment
// pattern) and 19h (a control byte), through an eight-position buffer of
// segment characters of which positions 2 to 7 are shown.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "panel/run_status.h"
#include "engine/engine.h"
#include "memory/dat.h"
#include "text/hexconverter.h"

class Display : public engine::SceneObject, public ErrorDisplay {
 public:
  Display(Dat& dat, RunStatus& run) : dat_(dat), run_(run) {}

  // The panel fields, read and written by the processor and single stepping.
  std::string MemDisp;
  std::string DatDisp;
  bool MemMode = true;

  // The digit font and the segment font, and the six digit labels.
  const engine::Font* digi = nullptr;
  const engine::Font* seven = nullptr;
  std::vector<engine::Label*> svndisp;

  // The output-port display: the segment table (character p draws pattern
  // p), the output buffer, the entry mode and the next left-entry position.
  std::string sevensegcode = SegmentTable();
  std::string wholecode;
  bool isleftenty = true;
  int32_t pos = 0;

  // Set by the scene.
  engine::Label* M1 = nullptr;
  engine::Label* M2 = nullptr;
  engine::Label* M3 = nullptr;
  engine::Label* M4 = nullptr;
  engine::Label* D1 = nullptr;
  engine::Label* D2 = nullptr;
  std::vector<engine::Label*> nonstaticsevseg;
  const engine::Font* extdigi = nullptr;
  const engine::Font* extsevn = nullptr;

  // Keypad.
  void AddtoTemMem(std::string_view code);
  void next();
  void Pre();
  void Reset();
  void ResetRunning();
  void Relocate();
  void clearto00();

  // A run writes the fields after every frame, mostly with texts of the
  // length they hold: the characters are copied in place.
  void DispRunningMEM(std::string_view mem, std::string_view status) {
    AssignField(MemDisp, mem);
    AssignField(DatDisp, status);
  }
  // Another kit on the same store changed the cell at `address` (four
  // characters) from `before` to `after`. A data field that shows the
  // cell's old byte, not one typed over it, shows the new one, so that
  // NEXT stores what the store holds rather than a stale copy.
  void CellChangedElsewhere(std::string_view address, std::string_view before, std::string_view after);
  void DisError(std::string_view Ecod) override;
  void resetfont();

  // Output ports 18h and 19h.
  void setdat(std::string_view hexdata);
  void setcont(std::string_view contword);

  void Create() override;
  void Start() override;
  // The repaint of the six digits from the two fields, in the frames that
  // are looked at.
  void Draw() override;

  static std::string SegmentTable();

  // What the six digits light, M1 to D2, as segment masks (panel/segments.h):
  // a digit in the segment font lights the pattern that its character
  // stands for in the segment table, one in the digit font its glyph.
  std::array<uint8_t, 6> Segments() const;
  // The field that the next hex key types into, as hardware kits mark it
  // with a lit decimal point: "address" (MemMode) or "data"; "" while the
  // digits show a program's segment patterns.
  const char* ActiveField() const;

 private:
  // next and Pre differ only in the step to the neighbouring address.
  void Step(bool forward);

  static void AssignField(std::string& field, std::string_view text) {
    if (field.size() == 4 && text.size() == 4) {
      std::memcpy(field.data(), text.data(), 4);
    } else if (field.size() == 2 && text.size() == 2) {
      std::memcpy(field.data(), text.data(), 2);
    } else {
      field.assign(text);
    }
  }
  char get7segcode(int32_t cd) const;
  void leftenter(char ch);
  void rightenter(char ch);
  void Updatewholecode();

  Dat& dat_;
  RunStatus& run_;
  // The six digit labels as the scene wired them (M1 to D2, taken at
  // Create, as svndisp is), and what Draw last gave them, a character a
  // byte, M1 first.
  std::array<engine::Label*, 6> digitLabels_{};
  uint64_t shownDigits_ = 0;
  uint64_t unshownDigits_ = 0;  // the digits' bytes Draw must write whatever they hold
};

// A hexadecimal key of the keypad; it also carries the help link.
class Buttoncall : public engine::SceneObject {
 public:
  Buttoncall(Display& display, engine::Platform& platform, std::string key, std::string helpLink)
      : btnchar(std::move(key)), display_(display), platform_(platform), helpLink_(std::move(helpLink)) {}

  std::string btnchar;

  void callpress() { display_.AddtoTemMem(btnchar); }
  void help() { platform_.OpenLink(helpLink_); }

 private:
  Display& display_;
  engine::Platform& platform_;
  std::string helpLink_;
};

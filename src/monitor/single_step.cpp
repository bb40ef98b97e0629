// Single stepping: one instruction a press, straight through exe. No run
// loop: no trace line, no pause is waited for, and the end flags are not
// looked at.
#include "monitor/exicuter.h"

void Exicuter::SingleStepGo() {
  if (hooks_ != nullptr) hooks_->SessionStarted();
  if (singlerunpannel) singlerunpannel->SetActive(true);
  display_->MemMode = true;
  pointer = Hexconverter::Tointeger(display_->MemDisp);
  cycles = 0;
  processor().StartAt(pointer & 0xFFFF);
  if (observer_ != nullptr) observer_->SessionStarted(*this);
  display_->MemDisp = "JOCK";
  display_->DatDisp = "ER";
  singlestpexctdisp();
}

void Exicuter::singlestpexctdisp() {
  snglstpexctlog->SetText(Hexconverter::Tohexadecimal(pointer) + std::string(19, ' ') +
                          dat_.Load(Hexconverter::Tohexadecimal(pointer)));
  nextdat->SetText(dat_.Load(Hexconverter::Tohexadecimal(pointer + 1)) + "       ,       " +
                   dat_.Load(Hexconverter::Tohexadecimal(pointer + 2)));
}

void Exicuter::snglnext() {
  if (hooks_ != nullptr) hooks_->BeforeSingleStep();
  processor().SingleStep();
  singlestpexctdisp();
  Setval();
}

void Exicuter::stopSinglestep() {
  wat = false;
  display_->resetfont();
  display_->MemDisp = "8085";
  display_->DatDisp = "CN";
}

void Exicuter::KitProcessor::SingleStep() {
  if (x_.pointer > 0xFFFF || x_.pointer < 0) {
    x_.display_->DisError("00");
    x_.AppendConsole("\n Error: Trying to access unavailable memory: " + Hexconverter::Tohexadecimal4D(x_.pointer));
    return;
  }
  const int32_t at = x_.pointer;
  const std::string opcode = x_.dat_.Load(Hexconverter::Tohexadecimal(x_.pointer));
  if (x_.observer_ != nullptr) x_.observer_->BeforeStep(x_, true);
  x_.CountKitTStates(x_.exe(opcode), at);
  if (x_.observer_ != nullptr) x_.observer_->AfterStep(x_, true);
}

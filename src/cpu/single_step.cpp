// Single stepping: one instruction a press, straight through exe. No run
// loop: no trace line, no pause is waited for, and the end flags are not
// looked at.
#include "cpu/exicuter.h"

void Exicuter::SingleStepGo() {
  if (hooks_ != nullptr) hooks_->SessionStarted();
  if (singlerunpannel) singlerunpannel->SetActive(true);
  display_->MemMode = true;
  pointer = Hexconverter::Tointeger(display_->MemDisp);
  cycles = 0;
  if (model == CpuModel::kIntel8085) ExactStartAt(pointer & 0xFFFF);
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
  if (model == CpuModel::kIntel8085) {
    ExactSingleStep();
  } else if (pointer > 0xFFFF || pointer < 0) {
    display_->DisError("00");
    AppendConsole("\n Error: Trying to access unavailable memory: " + Hexconverter::Tohexadecimal4D(pointer));
  } else {
    const int32_t at = pointer;
    const std::string opcode = dat_.Load(Hexconverter::Tohexadecimal(pointer));
    exe(opcode);
    CountKitTStates(opcode, at);
  }
  singlestpexctdisp();
  Setval();
}

void Exicuter::stopSinglestep() {
  wat = false;
  display_->resetfont();
  display_->MemDisp = "8085";
  display_->DatDisp = "CN";
}

// The run status flags that the processor shares with the front panel.
#pragma once

struct RunStatus {
  // GO was pressed: the address field holds a start address being typed,
  // and the run key may start a run.
  bool gochk = false;
  // The program has halted or the panel was reset: a run in progress ends
  // at its next step, showing "E   ". (The spelling is the kit's own.)
  bool compileSucess = false;
  // An error has been shown: a run in progress ends at its next step.
  bool errorend = false;
};

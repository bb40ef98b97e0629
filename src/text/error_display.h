// Where the lower layers report an error code ("04": a byte of more than
// two digits) to whoever shows errors. The text and memory code know only
// this interface; the front panel implements it, and a test can record the
// codes instead. Nothing here knows the panel.
#pragma once

#include <string_view>

class ErrorDisplay {
 public:
  virtual ~ErrorDisplay() = default;
  virtual void DisError(std::string_view Ecod) = 0;
};

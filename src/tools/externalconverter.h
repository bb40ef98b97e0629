// The base converter: three input fields, binary, decimal and hexadecimal,
// each with a handler that converts its text into the other two. Only the
// last character of the edited field is checked: a refused one is removed
// again, a stray character further inside stays and counts as a 0 digit.
// The writes into the other fields run no handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/engine.h"

class Externalconverter : public engine::SceneObject {
 public:
  explicit Externalconverter(engine::Platform& platform) : platform_(platform) {}

  // Set by the scene.
  engine::InputField* bincode = nullptr;
  engine::InputField* decicode = nullptr;
  engine::InputField* hexcode = nullptr;

  void binFormat();
  void DeciFormat();
  void HexFormat();

  // An optional "+" or "-" and one or more digits 0-9, within the 32-bit
  // signed range; anything else is no number.
  static std::optional<int32_t> ReadDecimal(std::string_view text);

 private:
  engine::Platform& platform_;
};

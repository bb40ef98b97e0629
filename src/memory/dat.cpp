#include "memory/dat.h"

std::string Dat::KeyOf(std::string_view Memid) {
  std::string key = Hexconverter::hexformatter4d(Memid);
  key += ".dat";
  return key;
}

void Dat::save(std::string_view Memid, std::string_view value) {
  if (value.size() >= 3) {
    if (errors_) errors_->DisError("04");
    return;
  }
  store_.SetString(KeyOf(Memid), Hexconverter::hexformatter2d(value));
}

std::string Dat::Load(std::string_view Memid) {
  const std::string key = KeyOf(Memid);
  if (const engine::PrefEntry* e = store_.Find(key)) {
    // An integer entry under a cell key cannot come from the kit; read it
    // as its (empty) text, which widens to "00".
    return Hexconverter::hexformatter2d(e->isInt ? std::string_view() : std::string_view(e->text));
  }
  store_.SetString(key, "00");
  return "00";
}

void Dat::allocatemem(std::string_view startadrs, int32_t size) {
  if (size < 0) return;
  const int64_t start = Hexconverter::Tointeger(startadrs);
  for (int64_t i = 0; i <= size; ++i) {
    const int64_t addr = start + i;
    // Past 2^31 - 1 the text saturates like every conversion of the kit.
    const int32_t a = addr > INT32_MAX ? INT32_MAX : static_cast<int32_t>(addr);
    allocatesinglemem(Hexconverter::Tohexadecimal(a), "FF");
  }
}

void Dat::DeleteAllMemory() {
  store_.DeleteAll();
  store_.SetInt("chkv03", 1);
  store_.SetInt("agree01", 1);
}

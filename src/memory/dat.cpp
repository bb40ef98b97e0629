#include "memory/dat.h"

namespace {

// The key of an address text, built in place: hexformatter4d's widening
// (one to three characters get leading zeros, other lengths name 0000)
// followed by ".dat".
struct CellKey {
  char text[8];
  explicit CellKey(std::string_view Memid) {
    const std::size_t n = Memid.size();
    if (n == 0 || n > 4) {
      for (int i = 0; i < 4; ++i) text[i] = '0';
    } else {
      for (std::size_t i = 0; i < 4 - n; ++i) text[i] = '0';
      for (std::size_t i = 0; i < n; ++i) text[4 - n + i] = Memid[i];
    }
    text[4] = '.';
    text[5] = 'd';
    text[6] = 'a';
    text[7] = 't';
  }
  std::string_view view() const { return std::string_view(text, 8); }
};

}  // namespace

std::string Dat::KeyOf(std::string_view Memid) { return std::string(CellKey(Memid).view()); }

void Dat::save(std::string_view Memid, std::string_view value) {
  if (value.size() >= 3) {
    if (errors_) errors_->DisError("04");
    return;
  }
  const char widened[2] = {value.size() == 2 ? value[0] : '0',
                           value.size() == 2 ? value[1] : value.size() == 1 ? value[0] : '0'};
  store_.SetString(CellKey(Memid).view(), std::string_view(widened, 2));
}

std::string Dat::Load(std::string_view Memid) {
  const CellKey cell(Memid);
  const std::string_view key = cell.view();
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

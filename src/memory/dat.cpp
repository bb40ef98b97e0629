#include "memory/dat.h"

#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "the keys are built a word at a time");

// Characters are put into the small buffers below a word at a time, never
// one by one: a word read straight after single-byte writes stalls the
// processor, and these buffers are read as words at once.
inline uint32_t Word(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) | static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The key of an address text, built in place: hexformatter4d's widening
// (one to three characters get leading zeros, other lengths name 0000)
// followed by ".dat".
struct CellKey {
  char text[8];
  explicit CellKey(std::string_view Memid) {
    const std::size_t n = Memid.size();
    char c[4] = {'0', '0', '0', '0'};
    if (n >= 1 && n <= 4)
      for (std::size_t i = 0; i < n; ++i) c[4 - n + i] = Memid[i];
    const uint32_t words[2] = {Word(c[0], c[1], c[2], c[3]), Word('.', 'd', 'a', 't')};
    std::memcpy(text, words, 8);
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
  const uint16_t pair = static_cast<uint16_t>(Word(value.size() == 2 ? value[0] : '0',
                                                   value.size() == 2 ? value[1] : value.size() == 1 ? value[0] : '0', 0, 0));
  char widened[2];
  std::memcpy(widened, &pair, 2);
  const CellKey key(Memid);
  if (observer_ != nullptr) observer_->BeforeCellWrite(key.view(), std::string_view(widened, 2));
  store_.SetString(key.view(), std::string_view(widened, 2));
}

std::string Dat::Load(std::string_view Memid) {
  // Four uppercase hex digits name a regular cell: the store finds it by
  // its number.
  if (Memid.size() == 4 && Hexconverter::IsHexDigit(Memid[0]) && Hexconverter::IsHexDigit(Memid[1]) &&
      Hexconverter::IsHexDigit(Memid[2]) && Hexconverter::IsHexDigit(Memid[3])) {
    return LoadCell(static_cast<uint16_t>(Hexconverter::equiNum(Memid[0]) << 12 | Hexconverter::equiNum(Memid[1]) << 8 |
                                          Hexconverter::equiNum(Memid[2]) << 4 | Hexconverter::equiNum(Memid[3])));
  }
  return LoadKey(Memid);
}

std::string_view Dat::Load(std::string_view Memid, char (&out)[2]) {
  if (Memid.size() == 4 && Hexconverter::IsHexDigit(Memid[0]) && Hexconverter::IsHexDigit(Memid[1]) &&
      Hexconverter::IsHexDigit(Memid[2]) && Hexconverter::IsHexDigit(Memid[3])) {
    return LoadCell(static_cast<uint16_t>(Hexconverter::equiNum(Memid[0]) << 12 | Hexconverter::equiNum(Memid[1]) << 8 |
                                          Hexconverter::equiNum(Memid[2]) << 4 | Hexconverter::equiNum(Memid[3])),
                    out);
  }
  const std::string text = LoadKey(Memid);
  out[0] = text[0];
  out[1] = text[1];
  return std::string_view(out, 2);
}

std::string Dat::LoadKey(std::string_view Memid) {
  const CellKey cell(Memid);
  const std::string_view key = cell.view();
  if (const engine::PrefEntry* e = store_.Find(key)) {
    // An integer entry under a cell key cannot come from the kit; read it
    // as its (empty) text, which widens to "00".
    return Hexconverter::hexformatter2d(e->isInt ? std::string_view() : std::string_view(e->text));
  }
  if (observer_ != nullptr) observer_->BeforeCellWrite(key, "00");
  store_.SetString(key, "00");
  return "00";
}

std::string Dat::Peek(std::string_view Memid) const {
  const CellKey cell(Memid);
  const engine::PrefEntry* e = store_.Find(cell.view());
  if (e == nullptr) return "00";
  return Hexconverter::hexformatter2d(e->isInt ? std::string_view() : std::string_view(e->text));
}

std::string Dat::PeekCell(uint16_t cell) const {
  const engine::PrefEntry* e = FindCell(cell);
  if (e == nullptr) return "00";
  if (!e->isInt && e->text.size() == 2) return e->text;
  return Hexconverter::hexformatter2d(e->isInt ? std::string_view() : std::string_view(e->text));
}

std::string Dat::LoadCell(uint16_t cell) {
  const engine::PrefEntry* e = FindCell(cell);
  if (e != nullptr && !e->isInt && e->text.size() == 2) return e->text;
  const uint32_t word = Word(Hexconverter::equichar(cell >> 12), Hexconverter::equichar(cell >> 8),
                             Hexconverter::equichar(cell >> 4), Hexconverter::equichar(cell));
  char address[4];
  std::memcpy(address, &word, 4);
  return LoadKey(std::string_view(address, 4));
}

std::string_view Dat::LoadCell(uint16_t cell, char (&out)[2]) {
  const engine::PrefEntry* e = FindCell(cell);
  if (e == nullptr || e->isInt || e->text.size() != 2) {
    const std::string text = LoadCell(cell);
    out[0] = text[0];
    out[1] = text[1];
  } else {
    std::memcpy(out, e->text.data(), 2);
  }
  return std::string_view(out, 2);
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
  if (observer_ != nullptr) observer_->BeforeDeleteAll();
  store_.DeleteAll();
  store_.SetInt("chkv03", 1);
  store_.SetInt("agree01", 1);
}

#include "memory/dat.h"

#include <bit>
#include <cassert>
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

constexpr uint16_t kZeros = '0' | '0' << 8;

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
  // The regular cell of the key, or -1.
  int32_t cell() const {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = Hexconverter::DigitOf(text[i]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }
};

// The two characters that save stores for a text of at most two: one
// character gets a leading "0", none is "00".
inline uint16_t Widened(std::string_view value) {
  const char c0 = value.size() == 2 ? value[0] : '0';
  const char c1 = value.size() == 2 ? value[1] : value.size() == 1 ? value[0] : '0';
  return static_cast<uint16_t>(Word(c0, c1, 0, 0));
}

// What an entry that is not two characters reads as: an integer as its
// (empty) text, which widens to "00", like every other length but one.
inline uint16_t OddText(const engine::PrefEntry& e) {
  if (e.isInt) return kZeros;
  return e.text.size() <= 2 ? Widened(e.text) : kZeros;
}

inline std::string TextOf(uint16_t w) {
  char t[2];
  std::memcpy(t, &w, 2);
  return std::string(t, 2);
}

}  // namespace

Dat::Dat(engine::PrefStore& store)
    : store_(store),
      cells_(std::make_unique<Cell[]>(0x10000)),
      held_(std::make_unique<uint16_t[]>(0x10000)),
      writing_(std::make_unique<uint16_t[]>(0x10000)) {
  store_.HoldCells(this);
  for (uint32_t cell = 0; cell < 0x10000; ++cell) Take(static_cast<uint16_t>(cell), store_.FindCell(static_cast<uint16_t>(cell)));
}

Dat::~Dat() {
  if (!store_gone_) store_.ReleaseCells(this);
}

std::string Dat::KeyOf(std::string_view Memid) { return std::string(CellKey(Memid).view()); }

int32_t Dat::CellOf(std::string_view Memid) { return CellKey(Memid).cell(); }

void Dat::Take(uint16_t cell, const engine::PrefEntry* e) {
  Cell& c = cells_[cell];
  if (e == nullptr) {
    c.kind = CellState::kNone;
    c.text = kZeros;
  } else if (!e->isInt && e->text.size() == 2) {
    c.kind = CellState::kText;
    std::memcpy(&c.text, e->text.data(), 2);
  } else {
    c.kind = CellState::kOther;
    c.text = kZeros;
  }
}

void Dat::WriteBack() {
  // The batch is taken whole first: the store's own calls during it find
  // nothing held.
  held_.swap(writing_);
  const uint32_t n = heldCount_;
  heldCount_ = 0;
  for (uint32_t i = 0; i < n; ++i) cells_[writing_[i]].held = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t cell = writing_[i];
    const Cell& c = cells_[cell];
    if (c.kind != CellState::kText) continue;
    char text[2];
    std::memcpy(text, &c.text, 2);
    store_.SetCell(cell, text);
  }
}

void Dat::CellChanged(uint16_t cell, const engine::PrefEntry* now) { Take(cell, now); }

void Dat::AllDeleted() {
  for (uint32_t cell = 0; cell < 0x10000; ++cell) cells_[cell] = Cell{kZeros, CellState::kNone, 0};
  heldCount_ = 0;
}

void Dat::save(std::string_view Memid, std::string_view value) {
  if (value.size() >= 3) {
    if (errors_) errors_->DisError("04");
    return;
  }
  const CellKey key(Memid);
  const int32_t cell = key.cell();
  if (cell >= 0) {
    SaveWord(static_cast<uint16_t>(cell), Widened(value));
    return;
  }
  const uint16_t w = Widened(value);
  char widened[2];
  std::memcpy(widened, &w, 2);
  SaveEntry(key.view(), std::string_view(widened, 2));
}

void Dat::SaveShort(uint16_t cell, std::string_view value) {
  if (value.size() >= 3) {
    if (errors_) errors_->DisError("04");
    return;
  }
  SaveWord(cell, Widened(value));
}

void Dat::SaveWordFully(uint16_t cell, uint16_t text) {
  Cell& c = cells_[cell];
  if (hears_ == kHearsAll || (hears_ == kHearsChanges && !(c.kind == CellState::kText && c.text == text))) {
    char value[2];
    std::memcpy(value, &text, 2);
    observer_->BeforeCellWrite(cell, StateOf(cell), std::string_view(value, 2));
  }
  c.text = text;
  c.kind = CellState::kText;
  if (!c.held) {
    c.held = 1;
    held_[heldCount_++] = cell;
    store_.CellsHeld();
  }
}

void Dat::SaveEntry(std::string_view key, std::string_view value) {
  if (observer_ != nullptr) observer_->BeforeEntryWrite(key, value);
  store_.SetString(key, value);
}

uint16_t Dat::LoadWordSlow(uint16_t cell) {
  const Cell& c = cells_[cell];
  if (c.kind == CellState::kOther) {
    if (const engine::PrefEntry* e = store_.FindCell(cell)) return OddText(*e);
  }
  SaveWord(cell, kZeros);
  return kZeros;
}

std::string Dat::LoadEntry(std::string_view key) {
  if (const engine::PrefEntry* e = store_.Find(key)) return TextOf(OddText(*e));
  SaveEntry(key, "00");
  return "00";
}

std::string Dat::Load(std::string_view Memid) {
  const CellKey key(Memid);
  const int32_t cell = key.cell();
  if (cell >= 0) return TextOf(LoadWord(static_cast<uint16_t>(cell)));
  return LoadEntry(key.view());
}

std::string_view Dat::Load(std::string_view Memid, char (&out)[2]) {
  const std::string text = Load(Memid);
  out[0] = text[0];
  out[1] = text[1];
  return std::string_view(out, 2);
}

std::string Dat::Peek(std::string_view Memid) const {
  const CellKey key(Memid);
  const int32_t cell = key.cell();
  if (cell >= 0) return PeekCell(static_cast<uint16_t>(cell));
  const engine::PrefEntry* e = store_.Find(key.view());
  if (e == nullptr) return "00";
  return TextOf(OddText(*e));
}

std::string Dat::PeekCell(uint16_t cell) const {
  const Cell& c = cells_[cell];
  if (c.kind == CellState::kText) return TextOf(c.text);
  if (c.kind == CellState::kOther) {
    if (const engine::PrefEntry* e = store_.FindCell(cell)) return TextOf(OddText(*e));
  }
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
  if (observer_ != nullptr) observer_->BeforeDeleteAll();
  store_.DeleteAll();
  store_.SetInt("chkv03", 1);
  store_.SetInt("agree01", 1);
}

#include "debug/history.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace debug {

namespace {

constexpr std::size_t kFirstJournalBytes = 4096;
constexpr std::size_t kFirstSteps = 256;
// A ring grows eightfold: a run fills the journal to its cap in a few
// copies of the live bytes.
constexpr std::size_t kGrowth = 8;

std::size_t PowerOfTwoAtLeast(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

History::History(std::size_t stateBytes, std::size_t maxSteps, std::size_t maxJournalBytes)
    : stateBytes_(stateBytes),
      stateWords_((stateBytes + 3) / 4),
      comparedWords_((stateWords_ + 3) / 4 * 4),
      maxSteps_(PowerOfTwoAtLeast(maxSteps)),
      maxJournal_(PowerOfTwoAtLeast(maxJournalBytes)) {
  assert(stateWords_ <= kMaxStateWords);
}

void History::Clear() {
  first_ += count_;
  count_ = 0;
  directLimit_ = 0;
}

uint8_t* History::BeginStateEntry(uint8_t* local) {
  if (count_ == 0 || !Reserve(kStateHead + 4 * stateWords_)) return nullptr;
  // The state before the newest step, as the words in which it differs
  // from this one, straight into the ring when it does not wrap there.
  const std::size_t at = head_ & (journal_.size() - 1);
  // The ring is written in order: ask for the lines a few steps ahead
  // before they are needed.
  __builtin_prefetch(&journal_[(at + 512) & (journal_.size() - 1)], 1);
  return at + kStateHead + 4 * stateWords_ <= journal_.size() ? &journal_[at] : local;
}

void History::EndStateEntry(uint8_t* entry, const uint8_t* local, uint64_t mask, std::size_t words) {
  entry[0] = static_cast<uint8_t>(Delta::kState);
  std::memcpy(entry + 1, &mask, 8);
  if (entry != local) {
    head_ += kStateHead + 4 * words;
  } else {
    Put(local, kStateHead + 4 * words);
  }
}

void History::Open(std::size_t keptBytes, std::size_t keptFrom) {
  const uint32_t* prev = states_[newest_].data();
  const uint32_t* next = states_[1 - newest_].data();
  uint8_t local[kStateHead + 4 * kMaxStateWords];
  if (uint8_t* entry = BeginStateEntry(local)) {
    // Words of a kept part are the same in both; whole groups of four of
    // them need no comparing.
    const std::size_t keptLo = std::min((keptFrom + 15) / 16 * 4, comparedWords_);
    const std::size_t keptHi = std::max(keptLo, std::min((keptFrom + keptBytes) / 16 * 4, comparedWords_));
    const uint64_t mask = DifferentWords(prev, next, 0, keptLo) | DifferentWords(prev, next, keptHi, comparedWords_);
    std::size_t n = 0;
    for (uint64_t m = mask; m != 0; m &= m - 1) std::memcpy(entry + kStateHead + 4 * n++, &prev[__builtin_ctzll(m)], 4);
    EndStateEntry(entry, local, mask, n);
  }
  newest_ = 1 - newest_;
  newestWords_ = states_[static_cast<std::size_t>(newest_)].data();
  AddStep();
}

void History::OpenEntrySlow(uint64_t changed, const uint8_t* words, std::size_t count) {
  uint8_t local[kMaxEntry];
  uint8_t* entry = BeginStateEntry(local);
  if (entry == nullptr) return;
  std::memmove(entry + kStateHead, words, 4 * count);
  const bool inRing = entry != local;
  EndStateEntry(entry, local, changed, count);
  if (inRing) {
    // The room Reserve found stays until the oldest step's journal start
    // moves back, the history is emptied or the head moves back.
    const uint64_t wrap = (head_ | (journal_.size() - 1)) + 1;
    directLimit_ = std::min<uint64_t>(JournalStart(0) + journal_.size() - kSlack, wrap);
    directBase_ = reinterpret_cast<uintptr_t>(&journal_[0]) - (wrap - journal_.size());
  }
}

void History::AddStepGrowing() {
  GrowStarts();
  ++count_;
  starts_[(first_ + count_ - 1) & (startSlots_ - 1)] = head_;
}

void History::GrowStarts() {
  // Steps move to the same numbers modulo the larger ring.
  const std::size_t slots = startSlots_;
  const std::size_t grown = slots == 0 ? kFirstSteps : std::max(std::min(slots * kGrowth, maxSteps_), slots * 2);
  std::unique_ptr<uint64_t[]> next(new uint64_t[grown]);
  for (std::size_t i = 0; i < count_; ++i) next[(first_ + i) & (grown - 1)] = starts_[(first_ + i) & (slots - 1)];
  starts_.swap(next);
  startSlots_ = grown;
}

void History::Collect(uint64_t from, uint64_t to) {
  offsets_.clear();
  for (uint64_t p = from; p < to;) {
    offsets_.push_back(p);
    p += EntrySize(p);
  }
}

void History::TakeOlderState() {
  Collect(JournalStart(count_ - 1), head_);
  // Every older step ends with its difference, unless the ring dropped
  // steps while that was being written (then the history was cleared).
  assert(!offsets_.empty() && static_cast<Delta>(ByteAt(offsets_.back())) == Delta::kState);
  const uint64_t at = offsets_.back();
  uint64_t mask;
  Get(at + 1, &mask, 8);
  uint64_t p = at + kStateHead;
  for (std::size_t i = 0; i < stateWords_; ++i) {
    if (mask & (uint64_t{1} << i)) {
      Get(p, &states_[newest_][i], 4);
      p += 4;
    }
  }
  head_ = at;
}

void History::Grow(Bytes& ring, std::size_t need, std::size_t cap, uint64_t tail, uint64_t head) {
  std::size_t size = ring.empty() ? std::min(kFirstJournalBytes, cap) : ring.size();
  // Past a thirty-second of its cap, a ring that must grow takes the cap:
  // the run that filled it so far goes on.
  while (size < need && size < cap) size = size * 32 >= cap ? cap : std::min(size * kGrowth, cap);
  if (size == ring.size()) return;
  Bytes next;
  next.Allocate(size);
  // In runs that wrap round neither ring's end.
  for (uint64_t p = tail; p < head;) {
    const std::size_t from = p & (ring.size() - 1), to = p & (size - 1);
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>({head - p, ring.size() - from, size - to}));
    std::memcpy(&next[to], &ring[from], n);
    p += n;
  }
  ring.swap(next);
}

bool History::ReserveSlow(std::size_t n) {
  if (count_ == 0) return false;
  n += kSlack;
  const uint64_t need = head_ + n - JournalStart(0);
  if (need > journal_.size() && journal_.size() < maxJournal_) {
    Grow(journal_, need, maxJournal_, JournalStart(0), head_);
    // The ring has moved: the next state entry finds room anew.
    directLimit_ = 0;
  }
  while (count_ > 1 && head_ + n - JournalStart(0) > journal_.size()) DropOldest();
  if (head_ + n - JournalStart(0) > journal_.size()) {
    // The newest step's own journal is larger than the ring: it cannot be
    // undone, and neither can anything before it.
    Clear();
    return false;
  }
  return true;
}

void History::Put(const void* data, std::size_t n) {
  if (n == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  const std::size_t mask = journal_.size() - 1;
  const std::size_t at = head_ & mask;
  if (n <= 8 && at + 8 <= journal_.size()) {
    // Short entries as one word; the bytes past n land in free space
    // (Reserve keeps kSlack bytes of it) and are written over next.
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    std::memcpy(&journal_[at], &w, 8);
  } else {
    const std::size_t first = std::min(n, journal_.size() - at);
    std::memcpy(&journal_[at], p, first);
    if (first < n) std::memcpy(&journal_[0], p + first, n - first);
  }
  head_ += n;
}

void History::Get(uint64_t pos, void* out, std::size_t n) const {
  if (n == 0) return;
  auto* o = static_cast<uint8_t*>(out);
  const std::size_t mask = journal_.size() - 1;
  const std::size_t at = pos & mask;
  const std::size_t first = std::min(n, journal_.size() - at);
  std::memcpy(o, &journal_[at], first);
  if (first < n) std::memcpy(o + first, &journal_[0], n - first);
}

uint32_t History::U32At(uint64_t pos) const {
  uint32_t v;
  Get(pos, &v, 4);
  return v;
}

void History::CellAbsent(uint16_t cell) {
  if (!Reserve(3)) return;
  const uint8_t e[3] = {static_cast<uint8_t>(Delta::kCellAbsent), static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8)};
  Put(e, 3);
}

void History::CellText(uint16_t cell, char c0, char c1) {
  if (!Reserve(5)) return;
  const uint8_t e[5] = {static_cast<uint8_t>(Delta::kCellText), static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8),
                        static_cast<uint8_t>(c0), static_cast<uint8_t>(c1)};
  Put(e, 5);
}

void History::Entry(std::string_view key, bool had, bool isInt, int32_t intValue, std::string_view text) {
  assert(key.size() < 256);
  if (!Reserve(1 + 1 + key.size() + 1 + 4 + 4 + text.size())) return;
  PutByte(static_cast<uint8_t>(Delta::kEntry));
  PutByte(static_cast<uint8_t>(key.size()));
  Put(key.data(), key.size());
  PutByte(static_cast<uint8_t>((had ? 1 : 0) | (isInt ? 2 : 0)));
  Put(&intValue, 4);
  PutU32(static_cast<uint32_t>(text.size()));
  Put(text.data(), text.size());
}

void History::Port(uint8_t port, bool had, std::string_view text) {
  if (!Reserve(3 + 4 + text.size())) return;
  const uint8_t e[3] = {static_cast<uint8_t>(Delta::kPort), port, static_cast<uint8_t>(had ? 1 : 0)};
  Put(e, 3);
  PutU32(static_cast<uint32_t>(text.size()));
  Put(text.data(), text.size());
}

void History::Blob(uint8_t tag, std::string_view bytes) {
  if (!Reserve(2 + 4 + bytes.size())) return;
  const uint8_t e[2] = {static_cast<uint8_t>(Delta::kBlob), tag};
  Put(e, 2);
  PutU32(static_cast<uint32_t>(bytes.size()));
  Put(bytes.data(), bytes.size());
}

void History::ConsoleLine() {
  if (!Reserve(1)) return;
  PutByte(static_cast<uint8_t>(Delta::kConsoleLine));
}

void History::ConsoleDrop(std::string_view line) {
  if (!Reserve(1 + 4 + line.size())) return;
  PutByte(static_cast<uint8_t>(Delta::kConsoleDrop));
  PutU32(static_cast<uint32_t>(line.size()));
  Put(line.data(), line.size());
}

std::size_t History::EntrySize(uint64_t pos) const {
  switch (static_cast<Delta>(ByteAt(pos))) {
    case Delta::kCellAbsent: return 3;
    case Delta::kCellText: return 5;
    case Delta::kEntry: {
      const std::size_t keyLen = ByteAt(pos + 1);
      return 2 + keyLen + 1 + 4 + 4 + U32At(pos + 2 + keyLen + 1 + 4);
    }
    case Delta::kPort: return 3 + 4 + U32At(pos + 3);
    case Delta::kBlob: return 2 + 4 + U32At(pos + 2);
    case Delta::kConsoleLine: return 1;
    case Delta::kConsoleDrop: return 1 + 4 + U32At(pos + 1);
    case Delta::kState: {
      uint64_t mask;
      Get(pos + 1, &mask, 8);
      return kStateHead + 4 * static_cast<std::size_t>(__builtin_popcountll(mask));
    }
  }
  assert(false && "a journal entry of no known kind");
  return 1;
}

DeltaView History::Read(uint64_t pos) {
  DeltaView v;
  v.kind = static_cast<Delta>(ByteAt(pos));
  const auto text = [this](uint64_t at, std::size_t n, std::size_t offset) {
    if (scratch_.size() < offset + n) scratch_.resize(offset + n);
    Get(at, scratch_.data() + offset, n);
    return std::string_view(scratch_.data() + offset, n);
  };
  switch (v.kind) {
    case Delta::kCellAbsent:
    case Delta::kCellText:
      v.cell = static_cast<uint16_t>(ByteAt(pos + 1) | ByteAt(pos + 2) << 8);
      if (v.kind == Delta::kCellText) v.text = text(pos + 3, 2, 0);
      break;
    case Delta::kEntry: {
      const std::size_t keyLen = ByteAt(pos + 1);
      const uint8_t flags = ByteAt(pos + 2 + keyLen);
      v.had = (flags & 1) != 0;
      v.isInt = (flags & 2) != 0;
      Get(pos + 2 + keyLen + 1, &v.intValue, 4);
      const std::size_t n = U32At(pos + 2 + keyLen + 5);
      // Key and text side by side in the scratch buffer.
      if (scratch_.size() < keyLen + n) scratch_.resize(keyLen + n);
      v.key = text(pos + 2, keyLen, 0);
      v.text = text(pos + 2 + keyLen + 9, n, keyLen);
      v.key = std::string_view(scratch_.data(), keyLen);
      break;
    }
    case Delta::kPort:
      v.small = ByteAt(pos + 1);
      v.had = ByteAt(pos + 2) != 0;
      v.text = text(pos + 7, U32At(pos + 3), 0);
      break;
    case Delta::kBlob:
      v.small = ByteAt(pos + 1);
      v.text = text(pos + 6, U32At(pos + 2), 0);
      break;
    case Delta::kConsoleLine: break;
    case Delta::kConsoleDrop: v.text = text(pos + 5, U32At(pos + 1), 0); break;
    case Delta::kState: break;
  }
  return v;
}

}  // namespace debug

// The step history: for each executed instruction, the machine's small
// state as it was before it (a fixed number of bytes, packed by the
// machine's adapters) and a journal of what it and anything after it
// overwrote of the big parts (memory cells, ports, console lines). Undoing
// the newest step replays its journal backwards and gives back its state.
//
// Only the newest step's state is kept whole. Each older one is kept as
// the words in which it differs from the state of the step after it (an
// instruction changes a few: the counter, a register, the flags), written
// into its journal when the next step opens; undoing a step rebuilds the
// state of the one before from the state just restored.
//
// Both the steps and their journals live in rings that grow on demand up
// to their caps and never beyond: the oldest steps are dropped first, by
// count (kMaxSteps) or when their journals no longer fit
// (kMaxJournalBytes). A history that was never used holds no memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace debug {

// What a journal entry records; the payload layout is History's own.
enum class Delta : uint8_t {
  kCellAbsent,   // a regular cell that had no entry (u16 cell)
  kCellText,     // a regular cell that held two characters (u16 cell, 2 chars)
  kEntry,        // any other entry: key, had, isInt, int, text
  kPort,         // a port: number, had, text
  kBlob,         // an adapter's own bytes (tag, bytes): panel buffer, labels, wide state
  kConsoleLine,  // a line appended to the console
  kConsoleDrop,  // the console's oldest line, dropped (its text)
  kState,        // the words of the step's state that the next step's differ in
};

// One journal entry as read back.
struct DeltaView {
  Delta kind;
  uint16_t cell = 0;
  uint8_t small = 0;        // port number, blob tag
  bool had = false;         // kEntry, kPort: there was an entry / a value
  bool isInt = false;
  int32_t intValue = 0;
  std::string_view key;     // kEntry
  std::string_view text;    // kCellText (2 chars), kEntry, kPort, kBlob, kConsoleDrop
};

class History {
 public:
  static constexpr std::size_t kMaxSteps = std::size_t{1} << 17;          // 131,072
  static constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 23;   // 8 MiB

  // A step's state: at most this many words.
  static constexpr std::size_t kMaxStateWords = 48;

  explicit History(std::size_t stateBytes, std::size_t maxSteps = kMaxSteps,
                   std::size_t maxJournalBytes = kMaxJournalBytes);
  // The newest state is found through a pointer into the history itself.
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  std::size_t steps() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t stateBytes() const { return stateBytes_; }
  // Bytes held now by the rings (their capacity), and bytes in use.
  std::size_t bytesReserved() const {
    return startSlots_ * sizeof(uint64_t) + journal_.size() + sizeof states_;
  }
  std::size_t bytesUsed() const { return count_ * sizeof(uint64_t) + (head_ - JournalStart(0)); }

  // Where the next step's state is written (stateBytes bytes, rounded up
  // to whole words), before Open; valid until the next call of History.
  uint8_t* NextState() { return reinterpret_cast<uint8_t*>(states_[1 - newest_].data()); }
  // The first n bytes of the newest step's state copied into NextState():
  // for a part that the caller knows to be unchanged since.
  void KeepFromNewest(std::size_t n, std::size_t from = 0) {
    if (count_ > 0)
      std::memcpy(reinterpret_cast<uint8_t*>(states_[1 - newest_].data()) + from,
                  reinterpret_cast<const uint8_t*>(states_[newest_].data()) + from, n);
  }
  // Opens a step whose state before it is in NextState(). The oldest step
  // goes when the ring is full. keptBytes from keptFrom on: that part of
  // the state is the newest step's, as KeepFromNewest copied it, and is
  // not compared.
  void Open(std::size_t keptBytes = 0, std::size_t keptFrom = 0);
  // Opens a step for a caller that has compared the words that can
  // differ itself and changed the newest step's state (MutableNewest) in
  // place to the state before the new step, as Open would with the whole
  // state in NextState(). EntryFor gives where the old words go, in
  // order, from kStateHead on: the ring itself where it has room for a
  // whole entry, else `scratch` (kMaxEntry bytes); OpenEntry then opens
  // the step, with the `count` words of `changed` (bit i: word i) written
  // there. Nothing else of the history may be called between the two.
  static constexpr std::size_t kStateHead = 9;
  static constexpr std::size_t kMaxEntry = kStateHead + 4 * kMaxStateWords;
  uint32_t* MutableNewest() { return newestWords_; }
  // Bit i set where word i of the two states differs, for the words from
  // `from` to `to` (both multiples of 4); the others are taken to be equal.
  // The words past a state's size are zero in both.
  static uint64_t DifferentWords(const uint32_t* a, const uint32_t* b, std::size_t from, std::size_t to) {
    uint64_t mask = 0;
    std::size_t i = from;
#if defined(__SSE2__)
    const auto same4 = [a, b](std::size_t k) {
      return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
    };
    // Sixteen words at a time: their sixteen results packed into bytes.
    for (; i + 16 <= to; i += 16) {
      const __m128i lo = _mm_packs_epi32(same4(i), same4(i + 4));
      const __m128i hi = _mm_packs_epi32(same4(i + 8), same4(i + 12));
      const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
      mask |= static_cast<uint64_t>(~same & 0xFFFF) << i;
    }
    for (; i < to; i += 4) {
      const int same = _mm_movemask_ps(_mm_castsi128_ps(same4(i)));
      mask |= static_cast<uint64_t>(~same & 15) << i;
    }
#else
    for (; i < to; ++i) mask |= static_cast<uint64_t>(a[i] != b[i]) << i;
#endif
    return mask;
  }
  uint8_t* EntryFor(uint8_t* scratch) { return Direct() ? DirectEntry() : scratch; }
  void OpenEntry(uint8_t* entry, const uint8_t* scratch, uint64_t changed, std::size_t count) {
    if (entry != scratch) {
      OpenDirect(entry, entry + kStateHead + 4 * count, changed);
    } else {
      OpenEntrySlow(changed, scratch + kStateHead, count);
      AddStep();
    }
  }
  // EntryFor and OpenEntry where the entry goes straight into the ring,
  // which it may when Direct(): at DirectEntry(), the old words from
  // kStateHead on up to `end`.
  bool Direct() const { return head_ + kMaxEntry <= directLimit_; }
  uint8_t* DirectEntry() const { return reinterpret_cast<uint8_t*>(directBase_ + head_); }
  void OpenDirect(uint8_t* entry, const uint8_t* end, uint64_t changed) {
    entry[0] = static_cast<uint8_t>(Delta::kState);
    std::memcpy(entry + 1, &changed, 8);
    head_ = reinterpret_cast<uintptr_t>(end) - directBase_;
    // The ring is written in order: ask for the lines a few steps ahead
    // before they are needed (past the ring's end, a hint that does no
    // harm).
    __builtin_prefetch(entry + 512, 1);
    AddStep();
  }
  void Clear();

  // Journal entries of the newest step. Nothing is recorded while the
  // history is empty. When one step's journal outgrows the whole ring, the
  // history is cleared (there is no complete step left to undo).
  void CellAbsent(uint16_t cell);
  void CellText(uint16_t cell, char c0, char c1);
  void Entry(std::string_view key, bool had, bool isInt, int32_t intValue, std::string_view text);
  void Port(uint8_t port, bool had, std::string_view text);
  void Blob(uint8_t tag, std::string_view bytes);
  void ConsoleLine();
  void ConsoleDrop(std::string_view line);

  // Undoes the newest step: `apply` gets each of its journal entries,
  // newest first; the step's state (stateBytes) is copied into `state`.
  // The step is gone afterwards. The history must not be empty.
  template <typename F>
  void PopNewest(uint8_t* state, F&& apply) {
    std::memcpy(state, states_[newest_].data(), stateBytes_);
    const uint64_t from = JournalStart(count_ - 1);
    Collect(from, head_);
    for (std::size_t i = offsets_.size(); i-- > 0;) apply(Read(offsets_[i]));
    head_ = from;
    --count_;
    directLimit_ = 0;
    if (count_ > 0) TakeOlderState();
  }

 private:
  // Ring positions grow without end; the buffers are indexed modulo their
  // (power of two) sizes.
  uint64_t JournalStart(std::size_t i) const {
    return i >= count_ ? head_ : starts_[(first_ + i) & (startSlots_ - 1)];
  }
  // The offsets of the entries from `from` to `to`, in offsets_.
  void Collect(uint64_t from, uint64_t to);
  // The newest step's state from the one after it and the
  // difference at the end of its journal, which goes.
  void TakeOlderState();
  void DropOldest() {
    ++first_;
    --count_;
  }
  // The steps' bookkeeping of Open and OpenEntry: the oldest step goes
  // when the ring is full, the new one starts at the journal's head.
  void AddStep() {
    if (count_ == maxSteps_) {
      ++first_;  // the oldest goes
    } else if (count_ == startSlots_) [[unlikely]] {
      AddStepGrowing();
      return;
    } else {
      ++count_;
    }
    starts_[(first_ + count_ - 1) & (startSlots_ - 1)] = head_;
  }
  // AddStep where the ring of starts is full and may grow.
  [[gnu::noinline]] void AddStepGrowing();
  void GrowStarts();
  // Where the state difference of the newest step goes (kStateHead + 4 *
  // stateWords_ bytes reserved): into the ring itself when it does not wrap
  // there, else into `local`; nullptr when the history is empty or was
  // cleared for room. EndStateEntry puts it in place.
  uint8_t* BeginStateEntry(uint8_t* local);
  void EndStateEntry(uint8_t* entry, const uint8_t* local, uint64_t mask, std::size_t words);
  void OpenEntrySlow(uint64_t changed, const uint8_t* words, std::size_t count);
  // Below this journal position a state entry of kMaxEntry bytes can go
  // straight into the ring: the room Reserve would find, short of the
  // ring's end. Only ever too low (0 where it is not known).
  uint64_t directLimit_ = 0;
  // Where journal position 0 would be, were the ring laid out without end
  // from the part that holds the positions below directLimit_: the ring's
  // byte at position p < directLimit_ is at directBase_ + p.
  uintptr_t directBase_ = 0;
  // Makes room for n more journal bytes; false when the newest step alone
  // would not fit (the history has been cleared).
  bool Reserve(std::size_t n) {
    // Room for n bytes and the few that Put may write past them.
    if (count_ > 0 && head_ + n + kSlack - JournalStart(0) <= journal_.size()) return true;
    return ReserveSlow(n);
  }
  bool ReserveSlow(std::size_t n);
  static constexpr std::size_t kSlack = 8;
  void Put(const void* data, std::size_t n);
  void PutByte(uint8_t b) { Put(&b, 1); }
  void PutU32(uint32_t v) { Put(&v, 4); }
  void Get(uint64_t pos, void* out, std::size_t n) const;
  uint8_t ByteAt(uint64_t pos) const { return journal_[pos & (journal_.size() - 1)]; }
  uint32_t U32At(uint64_t pos) const;
  std::size_t EntrySize(uint64_t pos) const;
  DeltaView Read(uint64_t pos);
  // A ring's bytes, allocated uncleared: every byte is written before it is
  // read.
  class Bytes {
   public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](std::size_t i) { return data_[i]; }
    const uint8_t& operator[](std::size_t i) const { return data_[i]; }
    void Allocate(std::size_t n) {
      data_.reset(new uint8_t[n]);
      size_ = n;
    }
    void swap(Bytes& o) {
      data_.swap(o.data_);
      std::swap(size_, o.size_);
    }

   private:
    std::unique_ptr<uint8_t[]> data_;
    std::size_t size_ = 0;
  };
  // Grows a ring to hold `need` bytes from `tail` to `head`, keeping the
  // live bytes at their positions.
  static void Grow(Bytes& ring, std::size_t need, std::size_t cap, uint64_t tail, uint64_t head);

  std::size_t stateBytes_;
  std::size_t stateWords_;
  std::size_t comparedWords_;     // stateWords_ rounded up to whole groups of four
  std::size_t maxSteps_;
  std::size_t maxJournal_;
  std::unique_ptr<uint64_t[]> starts_;  // where each step's journal starts, ring (startSlots_)
  std::size_t startSlots_ = 0;
  Bytes journal_;                 // entries, ring
  // The newest step's state, whole, and the next one's as it is written.
  alignas(16) std::array<std::array<uint32_t, kMaxStateWords>, 2> states_{};
  int newest_ = 0;
  uint32_t* newestWords_ = states_[0].data();  // states_[newest_]
  uint64_t first_ = 0;            // number of the oldest step
  std::size_t count_ = 0;
  uint64_t head_ = 0;             // journal write position
  std::vector<uint64_t> offsets_;
  std::vector<char> scratch_;     // an entry that wraps round the ring's end, read back
};

}  // namespace debug

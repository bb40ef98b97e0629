// The base converter, driven as a user types into its three fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"
#include "tools/externalconverter.h"

namespace {

// Types text into one of the converter's three fields and checks what all three hold afterwards. A
// Fields value is a snapshot of the texts, used both for the state before typing and for the
// expected state after it. Each table case boots its own kit, sets the three fields, types once,
// then compares the fields and the platform log. A second test checks that converting leaves the
// application's state and its store as they were.
struct Fields {
  std::string bin, deci, hex;
  bool operator==(const Fields&) const = default;
};

// Lets a failed comparison print the three texts. It sits in the namespace of Fields so that the
// test library finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{bin \"" << f.bin << "\", deci \"" << f.deci << "\", hex \"" << f.hex << "\"}";
}

// Starting states. The filled ones show one number in all three bases, so a field that was wrongly
// rewritten or left stale stands out.
const Fields kEmpty{"", "", ""};
const Fields kFive{"101", "5", "5"};
const Fields kFF{"11111111", "255", "FF"};

TEST(Converter, TypingIntoOneFieldWritesTheOtherTwo) {
  // The fields differ in what they do with bad input. Binary and hex drop a refused last
  // character, so "1012" goes back to "101"; decimal keeps the text as typed and leaves the other
  // two alone, as with "12a". A bad character further in counts as a zero digit: "1 F" is 256 + 0
  // + 15 = 271.
  const struct {
    Fields before;
    const char* field;
    std::string typed;
    Fields after;
  } cases[] = {
      {kEmpty, "bincode", "101", {"101", "5", "5"}},
      {kEmpty, "hexcode", "FF", {"11111111", "255", "FF"}},
      {kEmpty, "decicode", "255", {"11111111", "255", "FF"}},
      {kFF, "decicode", "0", {"0", "0", "0"}},
      // A refused last character is removed; the others stay.
      {kFive, "bincode", "1012", kFive},
      {kFF, "hexcode", "FFa", kFF},
      {kFF, "hexcode", "FF-", kFF},
      // Clearing a field changes nothing else.
      {kFive, "bincode", "", {"", "5", "5"}},
      {kFive, "decicode", "", {"101", "", "5"}},
      {kFive, "hexcode", "", {"101", "5", ""}},
      // A stray character inside the text stays and counts as 0.
      {kEmpty, "bincode", "1x1", {"1x1", "5", "5"}},
      {kEmpty, "hexcode", "aF", {"1111", "15", "aF"}},
      {kEmpty, "hexcode", "1 F", {"100001111", "271", "1 F"}},
      // The value of long texts is exact; 2^31 and more stop at 2^31 - 1.
      {kEmpty, "bincode", "1000001", {"1000001", "65", "41"}},
      {kEmpty, "bincode", "100000000000000000000000001", {"100000000000000000000000001", "67108865", "4000001"}},
      {kEmpty, "bincode", std::string(40, '1'), {std::string(40, '1'), "2147483647", "7FFFFFFF"}},
      {kEmpty, "hexcode", "80000000", {std::string(31, '1'), "2147483647", "80000000"}},
      // The decimal field: an optional sign and digits, 32 bits signed.
      {kEmpty, "decicode", "2147483647", {std::string(31, '1'), "2147483647", "7FFFFFFF"}},
      {kEmpty, "decicode", "+7", {"111", "+7", "7"}},
      {kEmpty, "decicode", "007", {"111", "007", "7"}},
      {kEmpty, "decicode", "-1", {"-1", "-1", "-1"}},
      {kEmpty, "decicode", "-26", {"-11010", "-26", "-1A"}},
      {kEmpty, "decicode", "-2147483648", {"-1" + std::string(31, '0'), "-2147483648", "-80000000"}},
      {kFive, "decicode", "2147483648", {"101", "2147483648", "5"}},
      {kFive, "decicode", "-2147483649", {"101", "-2147483649", "5"}},
      {kFive, "decicode", "99999999999999999999", {"101", "99999999999999999999", "5"}},
      {kFive, "decicode", "-", {"101", "-", "5"}},
      {kFive, "decicode", "+", {"101", "+", "5"}},
      {kFive, "decicode", "12a", {"101", "12a", "5"}},
      {kFive, "decicode", "1 2", {"101", "1 2", "5"}},
      {kFive, "decicode", " 12", {"101", " 12", "5"}},
      {kFive, "decicode", "+-1", {"101", "+-1", "5"}},
      {kFive, "decicode", "1e3", {"101", "1e3", "5"}},
  };
  for (const auto& c : cases) {
    // A new kit for each case, so neither field texts nor log lines carry over from the one
    // before.
    ShellKit kit;
    kit.BootMain();
    engine::Ui& ui = kit.ui();
    // Sets the starting texts without adding log lines; the exact log comparison at the end would
    // fail otherwise.
    ui.Input("bincode").SetText(c.before.bin);
    ui.Input("decicode").SetText(c.before.deci);
    ui.Input("hexcode").SetText(c.before.hex);
    kit.Type(c.field, c.typed);
    const Fields got{ui.Input("bincode").text(), ui.Input("decicode").text(), ui.Input("hexcode").text()};
    EXPECT_EQ(got, c.after) << c.field << " \"" << c.typed << "\"";
    // One log line a call: the writes into the other fields run no handler.
    const std::string line = std::string(c.field) == "bincode" ? "hello"
                             : std::string(c.field) == "decicode" ? "hello2"
                                                                  : "hello3";
    // The whole log is compared, so a second handler run would show up as an extra line. The line
    // is expected even when the typed text is refused.
    EXPECT_EQ(kit.platform.log, (std::vector<std::string>{"HandleAdLoaded event received", line}))
        << c.field << " \"" << c.typed << "\"";
  }
}

TEST(Converter, TheConverterLeavesTheKitAlone) {
  ShellKit kit;
  kit.BootMain();
  // Both snapshots are taken after booting, because start-up writes to the store itself, for
  // example a missing "audio" entry.
  const std::string before = kit.app->StateJson();
  const std::size_t entries = kit.store.Size();
  // The three inputs take different paths: a plain value, a negative one, and one whose last
  // character is refused.
  kit.Type("hexcode", "FF");
  kit.Type("decicode", "-5");
  kit.Type("bincode", "1012");
  EXPECT_EQ(kit.app->StateJson(), before);
  EXPECT_EQ(kit.store.Size(), entries);
}

}  // namespace

// Signature texts and checksums derived from a declaration.
#include <gtest/gtest.h>

#include "ostrel_ffitest_abi.h"

namespace ostrel::abi {
namespace {

namespace t = ffitest;

template <class Decl>
std::string text() {
  return std::string(signature<Decl>().view());
}

// Names itself inside its own field list. The expected text spells Node out once after the
// semicolon and refers to it by name within, so a recursive record still has a finite signature.
struct Node : Record<"Node", Field<"id", String>, Field<"children", Sequence<Node>>> {};

TEST(Signature, SpellsTheDeclaredShape) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Named types are spelled out after the call shape, each once: Shape appears in both the
  // argument and the result of echo_shapes but is defined a single time.
  const Case cases[] = {
      {text<t::fn::echo_text>(), "func echo_text(text: String) -> String"},
      {text<t::fn::live_counters>(), "func live_counters() -> UInt64"},
      {text<t::fn::fail>(), "func fail(message: String) -> () throws TestError; TestError = DivideByZero | "
                                 "Overflow | Odd(value: Int32) | Refused(reason: String)"},
      {text<t::fn::echo_shapes>(), "func echo_shapes(shapes: [Shape?]) -> [Shape?]; Shape = Dot | "
                                        "Circle(radius: UInt32) | Label(text: String, size: UInt8)"},
      {text<t::method::counter_absorb>(), "method counter.absorb(self, other: counter) -> Int64"},
      {text<t::method::counter_refs>(), "method counter.refs(self) -> UInt64"},
      {text<t::ctor::counter_open>(), "constructor counter.open(start: Int64) -> counter throws TestError; "
                                           "TestError = DivideByZero | Overflow | Odd(value: Int32) | "
                                           "Refused(reason: String)"},
      {text<Func<"tree", Sequence<Node>, NoError>>(),
       "func tree() -> [Node]; Node = {id: String, children: [Node]}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Any change of shape changes the checksum.
using Base = Func<"f", Optional<String>, NoError, Arg<"a", Int32>>;
// The three records share the name "R", so their checksums can differ only through the fields: R2
// swaps the order of x and y, R3 renames y to z.
struct R1 : Record<"R", Field<"x", Int32>, Field<"y", String>> {};
struct R2 : Record<"R", Field<"y", String>, Field<"x", Int32>> {};
struct R3 : Record<"R", Field<"x", Int32>, Field<"z", String>> {};

TEST(Checksum, FollowsEveryPartOfTheShape) {
  // Base comes first, and the next six each change one part of it: name, result, error, argument
  // name, argument type, argument count. The last three differ from one another only in the fields
  // of the record.
  const uint16_t variants[] = {
      checksum<Base>,
      checksum<Func<"g", Optional<String>, NoError, Arg<"a", Int32>>>,
      checksum<Func<"f", String, NoError, Arg<"a", Int32>>>,
      checksum<Func<"f", Optional<String>, t::TestError, Arg<"a", Int32>>>,
      checksum<Func<"f", Optional<String>, NoError, Arg<"b", Int32>>>,
      checksum<Func<"f", Optional<String>, NoError, Arg<"a", Int64>>>,
      checksum<Func<"f", Optional<String>, NoError, Arg<"a", Int32>, Arg<"c", Bool>>>,
      checksum<Func<"f", R1, NoError>>,
      checksum<Func<"f", R2, NoError>>,
      checksum<Func<"f", R3, NoError>>,
  };
  // Starting j after i compares each pair once, 45 for these ten, so the variants must differ from
  // one another and not just from Base.
  for (std::size_t i = 0; i < std::size(variants); ++i)
    for (std::size_t j = i + 1; j < std::size(variants); ++j) EXPECT_NE(variants[i], variants[j]) << i << " " << j;
}

TEST(Checksum, EntryPointsReturnTheDeclaredValues) {
  EXPECT_EQ(ostrel_ffitest_contract_version(), 30u);
  EXPECT_EQ(ostrel_ffitest_checksum_func_echo_text(), checksum<t::fn::echo_text>);
  EXPECT_EQ(ostrel_ffitest_checksum_method_counter_add(), checksum<t::method::counter_add>);
  EXPECT_EQ(ostrel_ffitest_checksum_constructor_counter_open(), checksum<t::ctor::counter_open>);
}

TEST(CheckOrder, FunctionsThenMethodsThenConstructorsEachSorted) {
  using K = EntryKind;
  struct Case {
    std::array<CheckEntry, 3> entries;
    bool ok;
  };
  // Row three is refused although "a" precedes "b": the owner is compared before the name, and "y"
  // comes after "x". The last row shows that a repeated entry is refused, so the order is strictly
  // ascending. "create" before "create_page" fixes that a prefix sorts first.
  const Case cases[] = {
      {{{{K::Function, "", "a"}, {K::Method, "x", "a"}, {K::Constructor, "x", "open"}}}, true},
      {{{{K::Function, "", "b"}, {K::Function, "", "a"}, {K::Method, "x", "a"}}}, false},
      {{{{K::Method, "y", "a"}, {K::Method, "x", "b"}, {K::Constructor, "x", "open"}}}, false},
      {{{{K::Function, "", "a"}, {K::Constructor, "x", "open"}, {K::Method, "x", "a"}}}, false},
      {{{{K::Function, "", "create"}, {K::Function, "", "create_page"}, {K::Function, "", "get"}}}, true},
      {{{{K::Function, "", "a"}, {K::Function, "", "a"}, {K::Function, "", "b"}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(in_check_order(c.entries), c.ok);
  EXPECT_TRUE(in_check_order(t::check_order));
}

}  // namespace
}  // namespace ostrel::abi

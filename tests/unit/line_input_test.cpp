// Line input driven by scripted keys: the prompt, editing, the 255-character limit, erasing
// across a wrapped row, and the answer fields.
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/run_state.hpp"
#include "console/error_report.hpp"
#include "console/text_console.hpp"
#include "rules/run_time_error.hpp"
#include "tests/support/raised.hpp"

namespace pk {
namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kEnter = 13;

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }

  TextConsole& console = theConsole();

  void type(std::string_view text) {
    for (char c : text)
      console.keyQueue().push_back(characterKey(static_cast<std::uint8_t>(c)));
  }
  void press(KeyPress key) { console.keyQueue().push_back(key); }
  std::string row(int r) {
    std::string text = console.rowText(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(LineInputTest, PromptsWithAndWithoutQuestionMark) {
  type("e\r");
  EXPECT_EQ(askText("Type first letter of desired function.  ", false), "e");
  EXPECT_EQ(row(1), "Type first letter of desired function.  e");
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 1);

  type("12\r");
  EXPECT_EQ(askNumber("How many miles"), 12);
  EXPECT_EQ(row(2), "How many miles? 12");
  EXPECT_FALSE(console.cursorVisible());  // shown only while typing
}

TEST_F(LineInputTest, CursorShownWhileTyping) {
  // No Enter: the key source ends while the line is being typed.
  type("ab");
  EXPECT_ANY_THROW(askText("Q", true));
  EXPECT_TRUE(console.cursorVisible());
}

TEST_F(LineInputTest, LongPromptContinuesOnTheNextRow) {
  console.placeCursor(3, 70);
  type("x\r");
  askText("What is the date for the data (def=today)", true);
  EXPECT_EQ(console.rowText(3).substr(69), "What is the");
  EXPECT_EQ(row(4), " date for the data (def=today)? x");
}

TEST_F(LineInputTest, EditingKeys) {
  type("abc");
  press(characterKey(kBackspace));
  press(extendedKey(scan::kLeft));
  type("xy");
  press(extendedKey(scan::kRight));             // ignored
  press(extendedKey(scan::kModifiedBase + 1));  // a modified key: ignored
  press(characterKey(9));                       // Tab: ignored
  press(characterKey(200));                     // code page 437 character: ignored
  press(characterKey(127));                     // ignored
  type("\r");
  EXPECT_EQ(askText("P", true), "axy");
  EXPECT_EQ(row(1), "P? axy");

  // Esc erases everything typed; the prompt stays and typing goes on.
  press(characterKey(kEscape));  // empty line: nothing
  type("hello");
  press(characterKey(kEscape));
  type("ok\r");
  EXPECT_EQ(askText("P", true), "ok");
  EXPECT_EQ(row(2), "P? ok");

  // Backspace and Left on an empty line do nothing, not even erase the prompt.
  press(characterKey(kBackspace));
  press(extendedKey(scan::kLeft));
  type("\r");
  EXPECT_EQ(askText("P", true), "");
  EXPECT_EQ(row(3), "P?");
}

TEST_F(LineInputTest, LineHoldsAt255Characters) {
  type(std::string(256, 'a'));
  press(characterKey(kBackspace));
  type("b\r");
  const std::string answer = askText("", false);
  EXPECT_EQ(answer, std::string(254, 'a') + "b");
  // 255 characters from column 1: three full rows and 15 on the fourth.
  EXPECT_EQ(row(4), std::string(14, 'a') + "b");
  EXPECT_EQ(console.cursorRow(), 5);
}

TEST_F(LineInputTest, BackspaceCrossesAWrappedRow) {
  console.placeCursor(1, 77);
  type("abcdef");  // "? " at 77-78, then ab on row 1, cdef on row 2
  for (int i = 0; i < 5; ++i)
    press(characterKey(kBackspace));
  type("Z\r");
  EXPECT_EQ(askText("", true), "aZ");
  EXPECT_EQ(console.rowText(1).substr(76), "? aZ");
  EXPECT_EQ(row(2), "");
}

TEST_F(LineInputTest, AnswerFields) {
  struct Case {
    const char* line;
    const char* answer;
  } cases[] = {
      {"  e", "e"},
      {"e ", "e "},
      {"e,x", "e"},
      {"\"a,b\"c", "a,b"},
      {"\"abc", "abc"},
      {"\"\"", ""},
      {"   ", ""},
      {"", ""},
      {"a\"b", "a\"b"},
      {"q,uit", "q"},
      {"  \"x y\" ,z", "x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(answerField(c.line), c.answer);
    resetRunState();
    type(c.line);
    type("\r");
    EXPECT_EQ(askText("", true), c.answer);
  }
}

TEST_F(LineInputTest, NumberAnswers) {
  struct Case {
    const char* line;
    int value;
  } cases[] = {{"", 0}, {"  42", 42}, {"6.5", 6}, {"7.5", 8}, {"1,000", 1}, {"x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    resetRunState();
    type(c.line);
    type("\r");
    EXPECT_EQ(askNumber("N"), c.value);
  }
  resetRunState();
  type("40000\r");
  const std::optional<RunTimeError> error = test::errorRaisedBy([] { askNumber("N"); });
  ASSERT_TRUE(error) << "no run-time error";
  EXPECT_EQ(error->number, 6);
  showErrorReport(theConsole(), *error);
  // The report follows the answer's line end.
  EXPECT_EQ(row(1), "N? 40000");
  EXPECT_EQ(row(3).substr(0, 8), "Error 6 ");
}

TEST_F(LineInputTest, KeysTypedAheadAreReadInOrder) {
  type("a\rb\r");
  EXPECT_EQ(askText("1", false), "a");
  EXPECT_EQ(askText("2", false), "b");
}

}  // namespace
}  // namespace pk

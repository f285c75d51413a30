// What the end-to-end tests share about the program itself: starting it in a directory, its menu
// prompt and questions, one day entered through its own dialogue, today's day number, and a clean
// quit.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_number.hpp"
#include "tests/e2e/pty_session.hpp"

namespace pk::e2e {

inline constexpr std::string_view kMenuPrompt = "Type first letter of desired function.  ";
inline constexpr std::string_view kQuestions[] = {
    "What is the date for the data (def=today)", "How many miles", "How long did it take",
    "How did it feel (scale of 1-10)", "What did you weigh"};

// A row's text as the screen holds it: 80 columns, blanks after the text.
inline std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

inline std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The program, started in the given directory (where its training.log lives).
inline StartOptions inDirectory(const TempDir& dir) {
  StartOptions options;
  options.program = PACEKEEPER_BINARY;
  options.workDir = dir.path();
  return options;
}

// The menu prompt alone on its row, the cursor after it, ready for an answer.
inline std::function<bool(const PtySession&)> atMenuPrompt(int row) {
  return [row](const PtySession& s) {
    return s.rowText(row) == padded(std::string(kMenuPrompt)) && s.cursor() == std::pair{row, 41};
  };
}

// Question i (0 the date) on its row, 2, 4, ..., 10, waiting for its answer after "? ".
inline std::function<bool(const PtySession&)> atQuestion(int i) {
  const std::string prompt = std::string(kQuestions[i]) + "? ";
  return [prompt, i](const PtySession& s) {
    const int row = 2 + 2 * i;
    return s.rowText(row) == padded(prompt) &&
           s.cursor() == std::pair{row, int(prompt.size()) + 1} && s.cursorVisible();
  };
}

// From the menu prompt: the letter, then each answer once its question is asked. Stops after the
// answers given, so a dialogue cut short can be checked where it stands.
inline ::testing::AssertionResult answerDialogue(PtySession& s, std::string_view letter,
                                                 const std::vector<std::string>& answers) {
  s.typeLine(letter);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    auto asked = s.waitFor(atQuestion(int(i)), kDefaultTimeout, std::string(kQuestions[i]));
    if (!asked) return asked;
    s.typeLine(answers[i]);
  }
  return ::testing::AssertionSuccess();
}

// A whole entry from the full menu, ending at the menu prompt that follows the function list.
inline ::testing::AssertionResult enterDay(PtySession& s, const std::vector<std::string>& answers,
                                           std::string_view letter = "E") {
  auto answered = answerDialogue(s, letter, answers);
  if (!answered) return answered;
  return s.waitFor(atMenuPrompt(22), kDefaultTimeout, "function list below the answers");
}

// Today's day number as the program computes it: the local date as mm-dd-yyyy.
inline int todayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return pk::dayNumberFromText(text);
}

// "q" at the prompt: exit 0, nothing on standard error, the terminal as it was.
inline void quitCleanly(PtySession& s) {
  s.typeLine("q");
  EXPECT_EQ(s.waitExit(), exitedWith(0));
  EXPECT_EQ(s.stderrText(), "");
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
}

}  // namespace pk::e2e

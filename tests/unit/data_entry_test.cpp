// The data-entry dialogue with scripted keys in a fresh directory: the record it stores, the
// default date, where each failure stops it, and the rows it leaves on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data_entry.hpp"
#include "app/run_state.hpp"
#include "calendar/today_text.hpp"
#include "console/key_press.hpp"
#include "console/text_console.hpp"
#include "log/log_sites.hpp"
#include "log/record_format.hpp"
#include "log/training_log.hpp"
#include "rules/rule_sites.hpp"
#include "rules/run_time_error.hpp"
#include "tests/support/log_bytes.hpp"
#include "tests/support/raised.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::LogFields;
using test::Raised;

LocalDate leapDay() {
  return LocalDate{2024, 2, 29};
}

// A row as text, without the blanks at its end.
std::string rowOf(int row) {
  std::string text = theConsole().rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The four fields of a day's record, or nothing when the file does not hold the whole record.
std::optional<LogFields> fieldsOfDay(int day) {
  std::ifstream in(kLogFileName, std::ios::binary);
  return test::fieldsOf(std::string(std::istreambuf_iterator<char>(in), {}), day);
}

class DataEntryTest : public testing::Test {
 protected:
  void SetUp() override { startEntry(); }
  void TearDown() override { resetRunState(); }

  // Today is 29 February; the screen as the main menu leaves it: cleared, and one line end.
  static void startEntry() {
    Seams seams;
    seams.dateSource = leapDay;
    resetRunState(seams);
    theConsole().endLine();
  }

  // Each answer typed and ended with Enter, queued before the dialogue starts.
  static void typeAnswers(std::initializer_list<std::string_view> answers) {
    for (const std::string_view answer : answers) {
      for (const char c : answer) {
        theConsole().keyQueue().push_back(characterKey(static_cast<std::uint8_t>(c)));
      }
      theConsole().keyQueue().push_back(characterKey(13));
    }
  }

  static Raised runDialogue() { return test::raisedBy(runDataEntry); }

  test::CurrentTempDir scratch_;
};

TEST_F(DataEntryTest, AnswersAreStoredAsMilesWeightTimeFeelAtTheirDay) {
  typeAnswers({"3/15", "5", "45", "7", "160"});
  EXPECT_EQ(runDialogue(), (Raised{0, 0}));
  EXPECT_FALSE(TrainingLog::isOpen());
  EXPECT_TRUE(theConsole().keyQueue().empty());
  EXPECT_EQ(fs::file_size(kLogFileName), 74u * kRecordSize);
  EXPECT_EQ(fieldsOfDay(74), (LogFields{5, 160, 45, 7}));
}

TEST_F(DataEntryTest, ScreenShowsEachQuestionOnItsRowAndEndsAtRow11) {
  typeAnswers({"3/15", "5", "45", "7", "160"});
  ASSERT_EQ(runDialogue(), (Raised{0, 0}));
  const std::vector<std::string> expected = {
      "", "What is the date for the data (def=today)? 3/15",
      "", "How many miles? 5",
      "", "How long did it take? 45",
      "", "How did it feel (scale of 1-10)? 7",
      "", "What did you weigh? 160",
      "",
  };
  for (int row = 1; row <= static_cast<int>(expected.size()); ++row) {
    EXPECT_EQ(rowOf(row), expected[row - 1]) << "row " << row;
  }
  EXPECT_EQ(theConsole().cursorRow(), 11);
  EXPECT_EQ(theConsole().cursorColumn(), 1);
}

TEST_F(DataEntryTest, EmptyOrBlankDateAnswerTakesToday) {
  struct Entry {
    std::string_view date;
    std::initializer_list<std::string_view> measures;  // miles, time, feel, weight
    LogFields fields;
  };
  // Today is 29 February: day 60, the record of 1 March. The second entry replaces the first.
  const Entry entries[] = {{"", {"1", "2", "3", "4"}, {1, 4, 2, 3}},
                           {"   ", {"5", "6", "7", "8"}, {5, 8, 6, 7}}};
  for (const Entry& entry : entries) {
    SCOPED_TRACE(testing::Message() << "date \"" << entry.date << "\"");
    startEntry();
    typeAnswers({entry.date});
    typeAnswers(entry.measures);
    ASSERT_EQ(runDialogue(), (Raised{0, 0}));
    EXPECT_EQ(fs::file_size(kLogFileName), 60u * kRecordSize);
    EXPECT_EQ(fieldsOfDay(60), entry.fields);
    // The date the default produced is never shown.
    EXPECT_EQ(rowOf(2), "What is the date for the data (def=today)?");
  }
}

TEST_F(DataEntryTest, MeasureOutOfRangeIsError6RightAfterItsAnswer) {
  typeAnswers({"3/15", "5", "40000", "7", "160"});
  EXPECT_EQ(runDialogue(), (Raised{6, site::kRoundToInt16}));
  // The two answers typed ahead are still waiting: nothing was asked after 40000.
  EXPECT_EQ(theConsole().keyQueue().size(), 6u);
  EXPECT_EQ(fs::file_size(kLogFileName), 0u);
}

TEST_F(DataEntryTest, DateOfDayZeroIsError63OnlyAfterTheFourthAnswer) {
  typeAnswers({"1/0", "5", "45", "7", "160"});
  EXPECT_EQ(runDialogue(), (Raised{63, site::kLogWriteDayNumber}));
  EXPECT_TRUE(theConsole().keyQueue().empty());
  EXPECT_EQ(rowOf(10), "What did you weigh? 160");
  EXPECT_EQ(fs::file_size(kLogFileName), 0u);
}

TEST_F(DataEntryTest, LogThatCannotBeOpenedStopsBeforeTheFirstQuestion) {
  fs::create_directory(kLogFileName);
  typeAnswers({"3/15", "5", "45", "7", "160"});
  EXPECT_EQ(runDialogue(), (Raised{75, site::kLogOpen}));
  EXPECT_EQ(rowOf(2), "");
  EXPECT_EQ(theConsole().keyQueue().size(), 16u);
}

}  // namespace
}  // namespace pk

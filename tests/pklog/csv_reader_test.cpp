// The CSV reader: quoting, line ends, the byte order mark, line numbers, and every malformed
// text refused with the line where it goes wrong; the writer's output reads back unchanged.
#include "pklog/formats/csv_reader.hpp"

#include <gtest/gtest.h>

#include "pklog/formats/csv_writer.hpp"
#include "tests/support/pieces_source.hpp"

namespace pk::pklog {
namespace {

using Fields = std::vector<std::string>;

struct ReadCase {
  std::string text;
  std::vector<std::pair<std::size_t, Fields>> records;  // line and fields
};

TEST(CsvReader, ReadsRecordsWithTheirLines) {
  const ReadCase cases[] = {
      {"", {}},
      {"a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},  // CRLF
      {"a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},        // no line end at the end
      {"\xEF\xBB\xBF"
       "date\n",
       {{1, {"date"}}}},                           // the BOM is not part of the field
      {"a\n\n\r\nb\n", {{1, {"a"}}, {4, {"b"}}}},  // blank lines passed over
      {",,\n", {{1, {"", "", ""}}}},
      {"a,\n", {{1, {"a", ""}}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{1, {"x,y", "say \"hi\""}}}},
      {"\"two\nlines\",z\nnext\n", {{1, {"two\nlines", "z"}}, {3, {"next"}}}},
      {"\"cr\r\nlf\"\n", {{1, {"cr\r\nlf"}}}},
      {"\"\"\n", {{1, {""}}}},
      {" a , b \n", {{1, {" a ", " b "}}}},  // blanks are the field's own
      {std::string("a\0b,c\n", 6), {{1, {std::string("a\0b", 3), "c"}}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::vector<CsvRecord> records = readCsv(c.text);
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].line, c.records[i].first);
      EXPECT_EQ(records[i].fields, c.records[i].second);
    }
  }
}

TEST(CsvReader, RefusesMalformedTextAtItsLine) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a,b\n\"open\n\n", 2},  // never closed: the line where the field starts
      {"a\nb\"c\n", 2},        // a quote inside an unquoted field
      {"a\n\"x\"y\n", 2},      // text after the closing quote
      {"a\n\"x\" ,y\n", 2},
      {"a\nb\rc\n", 2},              // a carriage return alone
      {"a\n\"multi\nline\"z\n", 3},  // the line of the fault, after the break inside quotes
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    try {
      readCsv(text);
      ADD_FAILURE() << "read without error";
    } catch (const CsvError& error) {
      EXPECT_EQ(error.line, line) << error.message;
      EXPECT_FALSE(error.message.empty());
    }
  }
}

using test::PiecesSource;

// The records as lines of fields, or the error's line.
std::string readInPieces(std::string_view text, std::size_t piece) {
  PiecesSource source(text, piece);
  CsvReader reader(source);
  std::string shown;
  try {
    CsvField field{};
    while (reader.next(field, true)) {
      if (field.index == 0) shown += std::to_string(field.line) + ":";
      shown += "[" + std::string(field.text) + "]";
      if (field.last) shown += "\n";
    }
  } catch (const CsvError& error) {
    shown += "error at " + std::to_string(error.line);
  }
  return shown;
}

TEST(CsvReader, ReadsTheSameWhereverTheInputIsSplit) {
  const std::string texts[] = {
      "\xEF\xBB\xBF"
      "date,day\r\n1,2\r\n",
      "a\n\n\r\nb\n",
      "\"x,y\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\r\nnext",
      "\"cr\r\nlf\"\n\"\"\n,,\n",
      "a\n\"multi\nline\"z\n",
      "a\nb\rc\n",
      "a,b\n\"open\n\n",
      "a\r",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::string whole = readInPieces(text, text.size() + 1);
    for (const std::size_t piece : {1, 2, 3})
      EXPECT_EQ(readInPieces(text, piece), whole) << "read " << piece << " at a time";
  }
  EXPECT_EQ(readInPieces("\"a\"\"b\",c\r\n", 1), "1:[a\"b][c]\n");
}

TEST(CsvReader, KeepsWhatIsAskedUpToItsLimit) {
  StringSource source("abcdef,\"gh\"\"ij\",k\n");
  CsvReader reader(source, ',', 4);
  CsvField field{};
  ASSERT_TRUE(reader.next(field, true));
  EXPECT_EQ(field.text, "abcd");
  EXPECT_TRUE(field.cut);
  ASSERT_TRUE(reader.next(field, false));  // passed over: nothing kept
  EXPECT_EQ(field.text, "");
  EXPECT_FALSE(field.cut);
  ASSERT_TRUE(reader.next(field, true));
  EXPECT_EQ(field.text, "k");
  EXPECT_FALSE(field.cut);
  EXPECT_TRUE(field.last);
  EXPECT_EQ(field.index, 2u);
  EXPECT_FALSE(reader.next(field, true));
}

TEST(CsvWriter, WhatItWritesReadsBackFieldForField) {
  // A first field that starts like a byte order mark stays in the field.
  const std::vector<Fields> records = {{"\xEF\xBB\xBF"
                                        "bom",
                                        "x"},
                                       {"date", "day"},
                                       {"", ""},
                                       {""},
                                       {"\xEF\xBB\xBF"
                                        "x"},
                                       {"a,b", "\"q\"", "line\nbreak", "cr\r"},
                                       {" x ", "plain"}};
  std::string text;
  for (const Fields& fields : records)
    text += csvLine(fields);
  const std::vector<CsvRecord> read = readCsv(text);
  ASSERT_EQ(read.size(), records.size());
  for (std::size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(read[i].fields, records[i]);
  EXPECT_EQ(csvLine({"2026-03-15", "74", "5"}), "2026-03-15,74,5\n");  // nothing quoted needlessly
}

}  // namespace
}  // namespace pk::pklog

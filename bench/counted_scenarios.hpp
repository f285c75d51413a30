// The counted scenarios: the diary's start-up and quit, a chart from its Enter to its last byte
// and the way out, each against the floor in the same run; and pklog's reading of a year beside
// its archives, of every year, an import that writes and a large import against python3.
#pragma once

#include <string>
#include <vector>

#include "bench/counts.hpp"

namespace pk {

struct DiaryPrograms {
  std::string pacekeeper;
  std::string floor;           // bench/floor.c
  std::string describedFloor;  // the same reading the terminal's description
  std::string directory;       // where the chart's training.log lies
  std::string scratch;         // for the tools' files
};

// Throws std::runtime_error when a run fails or does not do what it should.
std::vector<Count> countDiary(const DiaryPrograms& programs);
std::vector<Count> countPklog(const std::string& pklog, const std::string& scratch);
// pklog's import of 2,000 watch files, and of 20 against python3 (counted_activities.cpp).
std::vector<Count> countActivities(const std::string& pklog, const std::string& scratch);
// pklog merge of two 20-year diaries with their archives (counted_merge.cpp).
std::vector<Count> countMerge(const std::string& pklog, const std::string& scratch);

}  // namespace pk

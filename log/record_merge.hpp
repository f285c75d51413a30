// Two copies of one record merged, as two machines that share a log left them: a record only
// one side changed is taken from it, one both changed keeps the later write (ties by writer,
// then by the bytes), so that a merge either way round gives the same bytes. With the common
// ancestor each of the four measures merges three ways. A record of another year than the one
// that stays moves out, to its year's archive.
#pragma once

#include <optional>

#include "log/record_format.hpp"

namespace pk {

// One side's record and the year its values belong to (none: it holds nothing).
struct MergeSide {
  RecordBytes bytes{};
  std::optional<int> year;
};

enum class MergeKind {
  kSame,         // both sides hold the same bytes, or the other side nothing
  kTheirs,       // only the other side changed it: its record taken as it is
  kLater,        // both changed it: the later write kept (reported)
  kMeasures,     // both changed it, measure by measure from the base; `conflicted` if one
                 // measure changed both ways
  kNoWriteTime,  // both changed it and one or both have no write time (reported)
};

struct RecordMerge {
  MergeKind kind = MergeKind::kSame;
  RecordBytes result{};     // the record the place keeps
  bool fromTheirs = false;  // result is the other side's record as it is
  bool conflicted = false;  // a choice was made between two changes: reported
  RecordBytes loser{};      // the record not kept, where a choice was made
  // Another year's record that was in one side's place and must go to that year's archive.
  std::optional<MergeSide> moved;
};

// `ours` and `theirs` at one place of one file; `base` the common ancestor's, if known.
RecordMerge mergeRecords(const MergeSide& ours, const MergeSide& theirs, const MergeSide* base);

// Whether a record holds nothing: every byte zero.
bool isEmptyRecord(const RecordBytes& bytes);

}  // namespace pk

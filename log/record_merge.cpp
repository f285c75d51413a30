// The rule is symmetric throughout: which side is "ours" decides nothing but whose bytes are
// kept when the two are equal, so two machines that each merge the other's copy agree.
#include "log/record_merge.hpp"

#include <algorithm>
#include <array>

#include "log/record_stamp.hpp"

namespace pk {

namespace {

std::array<std::int16_t, 4> fieldsOf(const DayRecord& r) {
  return {r.miles, r.weight, r.time, r.feel};
}

DayRecord recordOf(const std::array<std::int16_t, 4>& f) {
  return DayRecord{f[0], f[1], f[2], f[3]};
}

// Whether `a` is the later write: its time, then its writer, then its bytes.
bool isLater(const RecordBytes& a, const RecordBytes& b) {
  const auto timeA = writeTimeOf(a).value_or(0);
  const auto timeB = writeTimeOf(b).value_or(0);
  if (timeA != timeB) return timeA > timeB;
  if (writerOf(a) != writerOf(b)) return writerOf(a) > writerOf(b);
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

RecordMerge taken(const MergeSide& winner, const MergeSide& loser, bool fromTheirs,
                  MergeKind kind) {
  RecordMerge merge;
  merge.kind = kind;
  merge.result = winner.bytes;
  merge.fromTheirs = fromTheirs;
  merge.conflicted = kind != MergeKind::kTheirs && kind != MergeKind::kSame;
  merge.loser = loser.bytes;
  return merge;
}

// Both changed one year's record: the later write, or, where a side has no write time, the one
// that has one (the choice reported either way).
RecordMerge bothChanged(const MergeSide& ours, const MergeSide& theirs) {
  const bool timed = writeTimeOf(ours.bytes) && writeTimeOf(theirs.bytes);
  const MergeKind kind = timed ? MergeKind::kLater : MergeKind::kNoWriteTime;
  if (isLater(theirs.bytes, ours.bytes)) return taken(theirs, ours, true, kind);
  return taken(ours, theirs, false, kind);
}

// Measure by measure from the base: a measure one side changed takes that side's value, one both
// changed the later write's.
RecordMerge byMeasure(const MergeSide& ours, const MergeSide& theirs, const MergeSide& base) {
  const bool theirsLater = isLater(theirs.bytes, ours.bytes);
  const auto o = fieldsOf(decodeRecord(ours.bytes));
  const auto t = fieldsOf(decodeRecord(theirs.bytes));
  const auto b =
      base.year == ours.year ? fieldsOf(decodeRecord(base.bytes)) : std::array<std::int16_t, 4>{};
  std::array<std::int16_t, 4> merged{};
  bool conflicted = false;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (o[i] == b[i]) {
      merged[i] = t[i];
    } else if (t[i] == b[i] || t[i] == o[i]) {
      merged[i] = o[i];
    } else {
      merged[i] = theirsLater ? t[i] : o[i];
      conflicted = true;
    }
  }
  const MergeSide& later = theirsLater ? theirs : ours;
  RecordMerge merge = taken(later, theirsLater ? ours : theirs, theirsLater, MergeKind::kMeasures);
  merge.conflicted = conflicted;
  if (merged != fieldsOf(decodeRecord(later.bytes))) {
    // A record neither side wrote: the later write's stamp over the merged values, resealed, so
    // that both machines make the same bytes.
    encodeRecord(recordOf(merged), merge.result);
    std::copy(later.bytes.begin() + 8, later.bytes.end(), merge.result.begin() + 8);
    const std::optional<std::int64_t> time = writeTimeOf(later.bytes);
    if (time) {
      markWritten(merge.result, RecordBytes{}, *time, writerOf(later.bytes));
    } else if (const std::optional<int> year = stampedYear(later.bytes)) {
      const std::optional<LogDate> began = stampsBeganIn(later.bytes);
      stampRecord(merge.result, *year, *began);
    }
    merge.fromTheirs = false;
  }
  return merge;
}

}  // namespace

bool isEmptyRecord(const RecordBytes& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

RecordMerge mergeRecords(const MergeSide& ours, const MergeSide& theirs, const MergeSide* base) {
  RecordMerge same;
  same.result = ours.bytes;
  if (ours.bytes == theirs.bytes || isEmptyRecord(theirs.bytes)) return same;
  if (isEmptyRecord(ours.bytes)) return taken(theirs, ours, true, MergeKind::kTheirs);
  if (ours.year && theirs.year && *ours.year != *theirs.year) {
    // The later year keeps the place, as a new year's entry takes it; the other moves out.
    const bool theirsStay = *theirs.year > *ours.year;
    RecordMerge merge = theirsStay ? taken(theirs, ours, true, MergeKind::kTheirs) : same;
    merge.conflicted = false;
    merge.moved = theirsStay ? ours : theirs;
    return merge;
  }
  if (base != nullptr) {
    if (base->bytes == ours.bytes) return taken(theirs, ours, true, MergeKind::kTheirs);
    if (base->bytes == theirs.bytes) return same;
    return byMeasure(ours, theirs, *base);
  }
  return bothChanged(ours, theirs);
}

}  // namespace pk

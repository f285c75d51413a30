// The log is merged first, then every archive either side has; the records that leave the log
// for an archive are merged into it last, as another side's record of that place.
#include "log/log_merge.hpp"

#include <algorithm>
#include <set>

#include "log/record_stamp.hpp"

namespace pk {

namespace {

const RecordBytes& recordAt(const LogCopy& copy, int key, std::size_t index) {
  static const RecordBytes kNone{};
  const auto file = copy.files.find(key);
  if (file == copy.files.end() || index >= file->second.size()) return kNone;
  return file->second[index];
}

std::size_t sizeOf(const LogCopy& copy, int key) {
  const auto file = copy.files.find(key);
  return file == copy.files.end() ? 0 : file->second.size();
}

MergeSide sideOf(const LogCopy& copy, int key, std::size_t index) {
  const RecordBytes& bytes = recordAt(copy, key, index);
  return MergeSide{bytes, yearInCopy(copy, key, static_cast<DayNumber>(index + 1), bytes)};
}

// In an archive the place is its year's: a record of that year stays, another moves to its own.
RecordMerge mergeAt(int key, const MergeSide& ours, const MergeSide& theirs,
                    const MergeSide* base) {
  const bool archive = key != kMergeLogKey;
  if (archive && ours.year && theirs.year && *ours.year != *theirs.year &&
      !isEmptyRecord(ours.bytes) && !isEmptyRecord(theirs.bytes)) {
    // Neither of the archive's year (strays both): the later year stays, whichever side it is.
    const bool theirsStay = *theirs.year == key || (*ours.year != key && *theirs.year > *ours.year);
    RecordMerge merge;
    merge.kind = theirsStay ? MergeKind::kTheirs : MergeKind::kSame;
    merge.result = theirsStay ? theirs.bytes : ours.bytes;
    merge.fromTheirs = theirsStay;
    merge.moved = theirsStay ? ours : theirs;
    return merge;
  }
  return mergeRecords(ours, theirs, base);
}

struct Moved {
  int year;
  std::size_t index;
  MergeSide side;
};

class Planner {
 public:
  Planner(const LogCopy& ours, const LogCopy& theirs, const LogCopy* base)
      : ours_(ours), theirs_(theirs), base_(base) {}

  MergePlan plan() {
    std::set<int> keys;
    for (const LogCopy* copy : {&ours_, &theirs_, base_}) {
      if (copy == nullptr) continue;
      for (const auto& [key, records] : copy->files)
        keys.insert(key);
    }
    for (const int key : keys)
      mergeFile(key);
    // A moved record may move another (a third year's) in turn; each move is to an older year
    // or out of an archive, so the chain is short, but it is bounded all the same.
    for (int round = 0; round < 64 && !moved_.empty(); ++round) {
      std::vector<Moved> moving;
      moving.swap(moved_);
      for (const Moved& m : moving)
        place(m);
    }
    for (const Moved& m : moved_)
      plan_.unplaced.push_back({m.year, static_cast<DayNumber>(m.index + 1), {}, true});
    for (auto& [key, records] : result_) {
      const auto& before = ours_.files.count(key) ? ours_.files.at(key) : kNoRecords;
      for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordBytes& was = i < before.size() ? before[i] : kEmpty;
        if (records[i] != was)
          plan_.writes[key].emplace_back(static_cast<DayNumber>(i + 1), records[i]);
      }
    }
    std::stable_sort(plan_.choices.begin(), plan_.choices.end(),
                     [](const MergeChoice& a, const MergeChoice& b) {
                       return std::pair(a.key, a.day) < std::pair(b.key, b.day);
                     });
    return plan_;
  }

 private:
  inline static const std::vector<RecordBytes> kNoRecords{};
  inline static const RecordBytes kEmpty{};

  std::vector<RecordBytes>& resultOf(int key) {
    auto [it, fresh] = result_.try_emplace(key);
    if (fresh) {
      const auto found = ours_.files.find(key);
      if (found != ours_.files.end()) it->second = found->second;
    }
    return it->second;
  }

  void mergeFile(int key) {
    std::size_t count = std::max(sizeOf(ours_, key), sizeOf(theirs_, key));
    std::vector<RecordBytes>& result = resultOf(key);
    if (result.size() < count) result.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const MergeSide base = base_ != nullptr ? sideOf(*base_, key, i) : MergeSide{};
      const RecordMerge merge = mergeAt(key, sideOf(ours_, key, i), sideOf(theirs_, key, i),
                                        base_ != nullptr ? &base : nullptr);
      result[i] = merge.result;
      note(key, i, merge, false);
    }
  }

  // A record of another year merged into its archive, as the other side's record of the place.
  void place(const Moved& m) {
    std::vector<RecordBytes>& result = resultOf(m.year);
    if (result.size() <= m.index) result.resize(m.index + 1);
    const MergeSide there{result[m.index], yearOfArchived(m.year, result[m.index])};
    const RecordMerge merge = mergeAt(m.year, there, m.side, nullptr);
    result[m.index] = merge.result;
    note(m.year, m.index, merge, true);
  }

  static std::optional<int> yearOfArchived(int year, const RecordBytes& bytes) {
    if (isEmptyRecord(bytes)) return std::nullopt;
    return stampedYear(bytes).value_or(year);
  }

  void note(int key, std::size_t index, const RecordMerge& merge, bool moved) {
    if (merge.moved) {
      if (merge.moved->year && *merge.moved->year != key) {
        moved_.push_back({*merge.moved->year, index, *merge.moved});
      } else {
        plan_.unplaced.push_back({key, static_cast<DayNumber>(index + 1), merge, moved});
      }
    }
    if (merge.kind != MergeKind::kSame || merge.moved) {
      plan_.choices.push_back({key, static_cast<DayNumber>(index + 1), merge, moved});
    }
  }

  const LogCopy& ours_;
  const LogCopy& theirs_;
  const LogCopy* base_;
  std::map<int, std::vector<RecordBytes>> result_;
  std::vector<Moved> moved_;
  MergePlan plan_;
};

}  // namespace

std::optional<int> yearInCopy(const LogCopy& copy, int key, DayNumber day,
                              const RecordBytes& bytes) {
  if (isEmptyRecord(bytes)) return std::nullopt;
  if (key == kMergeLogKey) return recordYear(bytes, day, copy.stampsBegan, copy.unstampedYear);
  return stampedYear(bytes).value_or(key);
}

MergePlan planMerge(const LogCopy& ours, const LogCopy& theirs, const LogCopy* base) {
  return Planner(ours, theirs, base).plan();
}

}  // namespace pk

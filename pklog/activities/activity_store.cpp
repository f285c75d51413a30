// SQLite through its C interface, each statement prepared where it is used. The schema is made
// on first use; every failure is a PklogError that names the database and SQLite's words.
#include "pklog/activities/activity_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>

#include "log/system_calls.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

// Keeps activities and, for each day, a mark of what the log's record is to hold, in two tables of
// one SQLite database beside the log. Opening for writing makes the tables. Opening for reading,
// where the database or its activities table is not there, leaves db_ null, and the queries then
// find nothing. A writer calls begin, then add and setMark, then commit; a store closed before
// commit keeps none of those changes. Statement carries values in and rows out, and fail turns
// SQLite's last error into the exception.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS activities("
    " start_utc INTEGER NOT NULL,"  // seconds since 1970-01-01T00:00:00Z
    " start TEXT NOT NULL,"         // the same as text, for people: 2023-07-02T08:01:37Z
    " sport TEXT NOT NULL,"         // run, walk, hike, ride, swim or other
    " sport_name TEXT NOT NULL,"    // as the file named it
    " metres REAL,"
    " moving_seconds REAL,"
    " elapsed_seconds REAL,"
    " source TEXT NOT NULL,"  // the file, and the row or session in it
    " date TEXT NOT NULL,"    // the local date it counts toward, YYYY-MM-DD
    " year INTEGER NOT NULL,"
    " record INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS activities_by_day ON activities(year, record);"
    "CREATE TABLE IF NOT EXISTS days("
    " year INTEGER NOT NULL,"
    " record INTEGER NOT NULL,"
    " miles INTEGER NOT NULL,"  // what the log's record is to hold
    " time INTEGER NOT NULL,"
    " written INTEGER NOT NULL,"  // 1 once the log holds it
    " miles_before INTEGER NOT NULL,"
    " time_before INTEGER NOT NULL,"
    " PRIMARY KEY(year, record));";

// select reads these columns by position, 0 to 9, so a change of order here must be made there
// too. The space at the end lets a WHERE clause be appended directly.
constexpr const char* kColumns =
    "SELECT start_utc, sport, sport_name, metres, moving_seconds, elapsed_seconds, source, date, "
    "year, record FROM activities ";

// Uses gmtime_r rather than local time, so the text does not depend on TZ: 1688284897 gives
// 2023-07-02T08:01:37Z.
std::string utcText(std::int64_t utc) {
  const auto moment = static_cast<std::time_t>(utc);
  std::tm parts{};
  gmtime_r(&moment, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Owns one prepared statement. Copying is deleted because two destructors would finalize the same
// handle. Parameters are counted from 1, columns from 0.
class Statement {
 public:
  // A failed prepare does not throw: the caller must test ok() before binding or stepping, and
  // SQLite's message stays on the connection for fail to read.
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return statement_ != nullptr; }
  void bind(int at, std::int64_t value) { sqlite3_bind_int64(statement_, at, value); }
  void bind(int at, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once. add binds temporaries, such as the
    // result of utcText, that are gone before step runs.
    sqlite3_bind_text(statement_, at, value.c_str(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  // A value the file did not give is stored as NULL, not 0, and real gives it back as none. Pass
  // the optional itself: a plain double would pick the integer overload and lose its fraction.
  void bind(int at, const std::optional<double>& value) {
    if (value) {
      sqlite3_bind_double(statement_, at, *value);
    } else {
      sqlite3_bind_null(statement_, at);
    }
  }
  // True for a row, false at the end; an error code otherwise.
  int step() { return sqlite3_step(statement_); }
  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::optional<double> real(int column) const {
    // The type is tested before the value is read, since sqlite3_column_double turns NULL into
    // 0.0.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(statement_, column);
  }
  std::string text(int column) const {
    // The pointer is null for NULL and otherwise lasts only until the next step, so the text is
    // copied into a string.
    const unsigned char* value = sqlite3_column_text(statement_, column);
    return value == nullptr ? std::string() : reinterpret_cast<const char*>(value);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// A dot starts an extension only inside the last path component and not as its first character:
// /home/u/run.log gives /home/u/run.activities.sqlite, while /home/u/.diary keeps its whole name
// and gives /home/u/.diary.activities.sqlite.
std::string activityStorePath(const std::string& logPath) {
  const std::size_t slash = logPath.rfind('/');
  const std::size_t dot = logPath.rfind('.');
  const bool extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (extension ? logPath.substr(0, dot) : logPath) + ".activities.sqlite";
}

ActivityStore::ActivityStore(const std::string& path, bool write) : path_(path) {
  // SQLite says only "unable to open" of a link it will not follow; said here in full, and
  // before a command has done anything.
  struct stat file {};
  // A failed fstatat is no error here: the file may not exist yet, and the open below decides.
  if (systemCalls().fstatat(AT_FDCWD, path.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(file.st_mode)) {
    dataError(path_ + ": a symbolic link; the record of activities is never opened through one");
  }
  // NOFOLLOW also covers a link put there after the check above. NOMUTEX means one connection must
  // not be used by two threads at once.
  const int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX |
                    (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
  const int status = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (status != SQLITE_OK) {
    // Only a reader takes CANTOPEN as no store yet; for a writer, which would have created the
    // file, it is an error.
    const bool missing = !write && status == SQLITE_CANTOPEN;
    // A failed open may still leave a handle that holds the message and must be closed, so the
    // message is copied first. With no handle at all, only the status can be put into words.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(status);
    sqlite3_close(db_);
    db_ = nullptr;
    if (missing) return;
    dataError(path_ + ": " + message);
  }
  // Another pklog importing at the same moment is waited for, not failed.
  sqlite3_busy_timeout(db_, 10000);
  if (write) {
    run("PRAGMA journal_mode=DELETE");
    run("PRAGMA synchronous=FULL");
    // IF NOT EXISTS leaves existing tables as they are, so a column added to kSchema does not
    // reach a database made earlier.
    run(kSchema);
  } else {
    // Preparing is enough to find out whether the table exists; the statement is never stepped. A
    // database without it is treated like one that is not there.
    Statement check(db_, "SELECT 1 FROM activities LIMIT 1");
    if (!check.ok()) {
      const std::string message = sqlite3_errmsg(db_);
      if (message.find("no such table") == std::string::npos) fail("read");
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
}

ActivityStore::~ActivityStore() {
  sqlite3_close(db_);
}

// sqlite3_errmsg describes the latest call on the connection, so call this before any other SQLite
// call.
void ActivityStore::fail(const std::string& what) const {
  dataError(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

void ActivityStore::run(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("not written");
}

// IMMEDIATE takes the write lock here, so the wait for another writer comes before anything is
// read or added, not midway through the transaction.
void ActivityStore::begin() {
  run("BEGIN IMMEDIATE");
}
void ActivityStore::commit() {
  run("COMMIT");
}

// The values are bound to ?1, ?2 and so on in their order in the vector; a numbered parameter may
// appear more than once in the clause.
std::vector<StoredActivity> ActivityStore::select(const std::string& where,
                                                  const std::vector<std::int64_t>& values) {
  std::vector<StoredActivity> found;
  if (db_ == nullptr) return found;
  Statement statement(db_, kColumns + where);
  if (!statement.ok()) fail("not read");
  for (std::size_t v = 0; v < values.size(); ++v)
    statement.bind(static_cast<int>(v + 1), values[v]);
  int status;
  while ((status = statement.step()) == SQLITE_ROW) {
    StoredActivity stored;
    stored.activity.startUtc = statement.integer(0);
    // A sport word this program does not know reads as Other rather than failing the whole query.
    stored.activity.sport = sportOfWord(statement.text(1)).value_or(Sport::Other);
    stored.activity.sportName = statement.text(2);
    stored.activity.metres = statement.real(3);
    stored.activity.movingSeconds = statement.real(4);
    stored.activity.elapsedSeconds = statement.real(5);
    stored.activity.source = statement.text(6);
    stored.date = statement.text(7);
    stored.year = static_cast<int>(statement.integer(8));
    stored.day = static_cast<DayNumber>(statement.integer(9));
    found.push_back(std::move(stored));
  }
  // The loop also ends on an error; without this test a partial list would pass for the whole.
  if (status != SQLITE_DONE) fail("not read");
  return found;
}

// Both bounds are inclusive and compare the year first, then the record. From {2023, 180} to
// {2024, 10} binds ?1 to ?4 as 2023, 180, 2024, 10, and takes 2023 from record 180 on and 2024 up
// to record 10. Without from, the upper bound uses ?1 and ?2.
std::vector<StoredActivity> ActivityStore::activities(std::optional<std::pair<int, DayNumber>> from,
                                                      std::optional<std::pair<int, DayNumber>> to) {
  std::string where = "WHERE 1";
  std::vector<std::int64_t> values;
  if (from) {
    where += " AND (year > ?1 OR (year = ?1 AND record >= ?2))";
    values = {from->first, from->second};
  }
  if (to) {
    // Appended piece by piece: GCC 12 at -O3 warns of a "?" + std::string that cannot overlap.
    const std::string a = std::to_string(values.size() + 1);
    const std::string b = std::to_string(values.size() + 2);
    where.append(" AND (year < ?").append(a).append(" OR (year = ?").append(a);
    where.append(" AND record <= ?").append(b).append("))");
    values.push_back(to->first);
    values.push_back(to->second);
  }
  // rowid settles the order of activities that start in the same second.
  return select(where + " ORDER BY start_utc, rowid", values);
}

std::vector<StoredActivity> ActivityStore::activitiesOf(int year, DayNumber day) {
  return select("WHERE year = ?1 AND record = ?2 ORDER BY start_utc, rowid", {year, day});
}

namespace {

// Reads by position in the order of kMarkColumns, so the two must change together.
DayMark markOf(const Statement& statement) {
  DayMark mark;
  mark.year = static_cast<int>(statement.integer(0));
  mark.day = static_cast<DayNumber>(statement.integer(1));
  mark.miles = static_cast<std::int16_t>(statement.integer(2));
  mark.time = static_cast<std::int16_t>(statement.integer(3));
  mark.written = statement.integer(4) != 0;
  mark.milesBefore = static_cast<std::int16_t>(statement.integer(5));
  mark.timeBefore = static_cast<std::int16_t>(statement.integer(6));
  return mark;
}

constexpr const char* kMarkColumns =
    "SELECT year, record, miles, time, written, miles_before, time_before FROM days ";

}  // namespace

// Year and record are the table's primary key, so one step finds the only possible row. None means
// either no mark or no store.
std::optional<DayMark> ActivityStore::mark(int year, DayNumber day) {
  if (db_ == nullptr) return std::nullopt;
  Statement statement(db_, std::string(kMarkColumns) + "WHERE year = ?1 AND record = ?2");
  if (!statement.ok()) fail("not read");
  statement.bind(1, std::int64_t{year});
  statement.bind(2, std::int64_t{day});
  const int status = statement.step();
  if (status == SQLITE_ROW) return markOf(statement);
  if (status != SQLITE_DONE) fail("not read");
  return std::nullopt;
}

// A day is listed from the setMark that stores it as not written until a later one replaces it as
// written.
std::vector<DayMark> ActivityStore::unwrittenDays() {
  std::vector<DayMark> marks;
  if (db_ == nullptr) return marks;
  Statement statement(db_, std::string(kMarkColumns) + "WHERE written = 0 ORDER BY year, record");
  if (!statement.ok()) fail("not read");
  int status;
  while ((status = statement.step()) == SQLITE_ROW)
    marks.push_back(markOf(statement));
  if (status != SQLITE_DONE) fail("not read");
  return marks;
}

// No constraint stops a second row for the same activity, so the caller must look for one already
// there before adding.
void ActivityStore::add(const StoredActivity& stored) {
  Statement statement(db_,
                      "INSERT INTO activities(start_utc, start, sport, sport_name, metres, "
                      "moving_seconds, elapsed_seconds, source, date, year, record) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  if (!statement.ok()) fail("not written");
  const Activity& a = stored.activity;
  statement.bind(1, a.startUtc);
  statement.bind(2, utcText(a.startUtc));
  statement.bind(3, std::string(sportWord(a.sport)));
  statement.bind(4, a.sportName);
  statement.bind(5, a.metres);
  statement.bind(6, a.movingSeconds);
  statement.bind(7, a.elapsedSeconds);
  statement.bind(8, a.source);
  statement.bind(9, stored.date);
  statement.bind(10, std::int64_t{stored.year});
  statement.bind(11, std::int64_t{stored.day});
  if (statement.step() != SQLITE_DONE) fail("not written");
}

// Replaces the whole row of that year and record. Marking a day as written must therefore pass its
// miles, time and earlier values again, or they are overwritten.
void ActivityStore::setMark(const DayMark& mark) {
  Statement statement(db_,
                      "INSERT OR REPLACE INTO days(year, record, miles, time, written, "
                      "miles_before, time_before) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!statement.ok()) fail("not written");
  statement.bind(1, std::int64_t{mark.year});
  statement.bind(2, std::int64_t{mark.day});
  statement.bind(3, std::int64_t{mark.miles});
  statement.bind(4, std::int64_t{mark.time});
  statement.bind(5, std::int64_t{mark.written ? 1 : 0});
  statement.bind(6, std::int64_t{mark.milesBefore});
  statement.bind(7, std::int64_t{mark.timeBefore});
  if (statement.step() != SQLITE_DONE) fail("not written");
}

}  // namespace pk::pklog

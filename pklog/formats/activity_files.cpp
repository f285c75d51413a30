// Each kind to its reader. A site's CSV is told from a day-rows CSV by its header's names.
#include "pklog/formats/activity_files.hpp"

#include "pklog/formats/fit_reader.hpp"
#include "pklog/formats/xml_activities.hpp"

namespace pk::pklog {

namespace {

// Drops the UTF-8 byte order mark, which would otherwise stand before the first tag or the first
// column's name. A text shorter than three bytes is returned as it is.
std::string_view withoutMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

}  // namespace

// FIT is tested on the raw bytes, before the mark or any white space is skipped, because it is a
// binary format. A text of white space alone has no kind.
std::optional<ActivityFileKind> activityKindOf(std::string_view start) {
  if (looksLikeFit(start)) return ActivityFileKind::kFit;
  const std::string_view text = withoutMark(start);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  if (text[first] == '<') return ActivityFileKind::kXml;
  const std::string_view line = text.substr(0, text.find_first_of("\r\n", first));
  if (siteLayoutOf(line)) return ActivityFileKind::kSiteCsv;
  return std::nullopt;
}

std::optional<ActivityFileKind> activityKindOf(ActivityInput& input, LookaheadSource& ahead) {
  if (looksLikeFit(input.head(kFitHeadSize))) return ActivityFileKind::kFit;
  return activityKindOf(ahead.aheadToFirstLine(kKindLookahead));
}

ActivityReading readActivityFile(TextSource& source, ActivityFileKind kind, const std::string& name,
                                 const ActivityReadOptions& options) {
  switch (kind) {
    case ActivityFileKind::kFit:
      // The FIT reader yields activities only, so the undated messages and the named files stay
      // empty.
      return ActivityReading{readFitActivities(source, name), {}, {}};
    case ActivityFileKind::kXml:
      return readXmlActivities(source, name, options.untyped);
    case ActivityFileKind::kSiteCsv: {
      LookaheadSource ahead(source);
      const std::string_view start = withoutMark(ahead.aheadToFirstLine(kKindLookahead));
      const std::string_view line = start.substr(0, start.find_first_of("\r\n"));
      // The layout is used without a test, so kSiteCsv may be passed only for a file whose first
      // line siteLayoutOf knows. Reading goes on through `ahead`, not `source`, as the lookahead
      // has already drawn on the source.
      return readSiteCsv(ahead, name, *siteLayoutOf(line), options.distanceUnit);
    }
  }
  return {};
}

}  // namespace pk::pklog

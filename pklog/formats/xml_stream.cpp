// expat pushes what it parses into callbacks; they queue it as nodes, which next() hands out one
// at a time, parsing the next chunk of the source when the queue is empty. Nothing thrown may pass
// through expat's C frames: a callback keeps it, stops the parser, and it is thrown once expat
// has returned.
#include "pklog/formats/xml_stream.hpp"

#include <expat.h>

#include <cstring>

#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

// The most bytes asked of the source and given to expat in one round, 65536. Nodes of one round
// wait in events_ until next() has handed them out, and only then is another round parsed, so this
// also bounds how far parsing runs ahead of the caller.
constexpr std::size_t kChunk = 1 << 16;

// "ns3:Speed" gives "Speed". The view points into expat's own string, which lasts only for the
// callback, so callers copy it into the event.
std::string_view withoutPrefix(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? std::string_view(colon + 1) : std::string_view(name);
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

XmlStream::XmlStream(TextSource& source, std::string name)
    : source_(source), name_(std::move(name)), buffer_(kChunk) {
  parser_ = XML_ParserCreate(nullptr);
  if (parser_ == nullptr) throw std::bad_alloc();
  // The callbacks get this address back as `self`, so the stream must stay where it was built;
  // copying is deleted.
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlStream::onStart, &XmlStream::onEnd);
  XML_SetCharacterDataHandler(parser_, &XmlStream::onText);
  XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::onDoctype);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream() {
  XML_ParserFree(parser_);
}

unsigned long XmlStream::line() const {
  return XML_GetCurrentLineNumber(parser_);
}

// Names the line of the node last handed out; the parser itself may already be many lines further
// on in the chunk.
void XmlStream::fail(const std::string& what) const {
  dataError(name_ + ":" + std::to_string(current_.line) + ": " + what);
}

// The first failure is kept, since expat may still make a callback after being stopped. XML_FALSE
// makes the stop final, so XML_Parse returns an error.
void XmlStream::stop(std::exception_ptr failure) {
  if (!failure_) failure_ = std::move(failure);
  XML_StopParser(parser_, XML_FALSE);
}

// Run at each tag, so text that came in pieces, such as "12" and "34.5", becomes one node "1234.5"
// at the line of its first piece.
void XmlStream::flushText() {
  if (!pendingText_.empty() && !blank(pendingText_)) {
    Event event;
    event.node = Node::kText;
    event.text = std::move(pendingText_);
    event.line = pendingLine_;
    events_.push_back(std::move(event));
  }
  // Drops a blank run, and leaves the string empty for certain after the move.
  pendingText_.clear();
}

void XmlStream::onStart(void* self, const char* name, const char** attributes) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    stream->flushText();
    Event event;
    event.node = Node::kStart;
    event.name = withoutPrefix(name);
    // expat gives names and values in turn, ended by a null pointer.
    for (const char** a = attributes; *a != nullptr; a += 2)
      event.attributes.emplace_back(withoutPrefix(a[0]), a[1]);
    event.line = stream->line();
    stream->events_.push_back(std::move(event));
  } catch (...) {
    stream->stop(std::current_exception());
  }
}

void XmlStream::onEnd(void* self, const char* name) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    stream->flushText();
    Event event;
    event.node = Node::kEnd;
    event.name = withoutPrefix(name);
    event.line = stream->line();
    stream->events_.push_back(std::move(event));
  } catch (...) {
    stream->stop(std::current_exception());
  }
}

void XmlStream::onText(void* self, const char* text, int size) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    if (stream->pendingText_.empty()) stream->pendingLine_ = stream->line();
    stream->pendingText_.append(text, static_cast<std::size_t>(size));
  } catch (...) {
    stream->stop(std::current_exception());
  }
}

void XmlStream::onDoctype(void* self, const char*, const char*, const char*, int) {
  auto* stream = static_cast<XmlStream*>(self);
  // Tells this stop from malformed XML when parseMore() words the error.
  stream->doctype_ = true;
  XML_StopParser(stream->parser_, XML_FALSE);
}

// False only once the input has been used up or has failed; true means next() should look again,
// even if no node was queued.
bool XmlStream::parseMore() {
  if (ended_) return false;
  const std::size_t n = source_.read(buffer_.data(), buffer_.size());
  // An empty read is still passed on as the final call, which lets expat report elements left
  // open.
  ended_ = n == 0;
  if (XML_Parse(parser_, buffer_.data(), static_cast<int>(n), ended_ ? XML_TRUE : XML_FALSE) ==
      XML_STATUS_ERROR) {
    // Comes first, since the parser's own error would say only that it was stopped.
    if (failure_) std::rethrow_exception(failure_);
    // Given once the nodes before it are, so that where the input's chunks end changes nothing.
    brokenAt_ = doctype_ ? name_ + ":" + std::to_string(line()) +
                               ": a document type declaration, which no activity file has: not read"
                         : name_ + ": not XML (line " + std::to_string(line()) + ": " +
                               XML_ErrorString(XML_GetErrorCode(parser_)) + ")";
    ended_ = true;
    // True, so that next() goes round again and raises brokenAt_ when the queue is empty.
    return true;
  }
  if (ended_) flushText();
  return true;
}

bool XmlStream::next() {
  // A loop, as a whole chunk may lie inside one long text and complete no node.
  while (events_.empty()) {
    if (!brokenAt_.empty()) dataError(brokenAt_);
    if (!parseMore()) return false;
  }
  // Replaces the node before it, so views from name() and text() hold only until the next call.
  current_ = std::move(events_.front());
  events_.pop_front();
  return true;
}

std::optional<std::string> XmlStream::attribute(const char* attributeName) const {
  for (const auto& [key, value] : current_.attributes)
    if (key == attributeName) return value;
  return std::nullopt;
}

}  // namespace pk::pklog

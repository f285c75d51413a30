// libxml2's xmlTextReader over a TextSource. The source's own failures (a read error, the input
// limit) cannot pass through the library's C frames, so the callback keeps them and they are
// thrown again once the library has returned.
#include "pklog/formats/xml_stream.hpp"

#include <libxml/xmlreader.h>

#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

xmlTextReaderPtr readerOf(void* reader) {
  return static_cast<xmlTextReaderPtr>(reader);
}

// Without XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_DTDVALID: entities
// stay references and no DTD is fetched; XML_PARSE_NONET forbids the network besides. No
// XML_PARSE_HUGE: the library's limits on a node's size stand.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void keepFirstError(void* self, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(self);
  if (!first->empty() || error == nullptr || error->level < XML_ERR_ERROR) return;
  *first = "line " + std::to_string(error->line) + ": " +
           (error->message != nullptr ? error->message : "not XML");
  while (!first->empty() && (first->back() == '\n' || first->back() == ' '))
    first->pop_back();
}

}  // namespace

int XmlStream::readInto(void* self, char* buffer, int size) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    return static_cast<int>(stream->source_.read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    stream->sourceFailure_ = std::current_exception();
    return -1;
  }
}

XmlStream::XmlStream(TextSource& source, std::string name)
    : source_(source), name_(std::move(name)) {
  reader_ = xmlReaderForIO(&XmlStream::readInto, nullptr, this, nullptr, nullptr, kOptions);
  if (reader_ == nullptr) throw std::bad_alloc();
  xmlTextReaderSetStructuredErrorHandler(readerOf(reader_), keepFirstError, &firstError_);
}

XmlStream::~XmlStream() {
  xmlFreeTextReader(readerOf(reader_));
}

int XmlStream::line() const {
  return xmlTextReaderGetParserLineNumber(readerOf(reader_));
}

void XmlStream::fail(const std::string& what) const {
  dataError(name_ + ":" + std::to_string(line()) + ": " + what);
}

bool XmlStream::next() {
  const int status = xmlTextReaderRead(readerOf(reader_));
  if (sourceFailure_) std::rethrow_exception(sourceFailure_);
  if (status == 0) return false;
  if (status < 0) {
    dataError(name_ + ": not XML" +
              (firstError_.empty() ? std::string() : " (" + firstError_ + ")"));
  }
  switch (xmlTextReaderNodeType(readerOf(reader_))) {
    case XML_READER_TYPE_ELEMENT:
      node_ = Node::kStart;
      break;
    case XML_READER_TYPE_END_ELEMENT:
      node_ = Node::kEnd;
      break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
      node_ = Node::kText;
      break;
    case XML_READER_TYPE_DOCUMENT_TYPE:
      fail("a document type declaration, which no activity file has: not read");
    case XML_READER_TYPE_ENTITY_REFERENCE:
      fail("an entity of the file's own, which is not expanded: not read");
    default:
      node_ = Node::kOther;
  }
  return true;
}

int XmlStream::depth() const {
  return xmlTextReaderDepth(readerOf(reader_));
}

std::string_view XmlStream::name() const {
  const xmlChar* local = xmlTextReaderConstLocalName(readerOf(reader_));
  return local == nullptr ? std::string_view() : reinterpret_cast<const char*>(local);
}

bool XmlStream::empty() const {
  return xmlTextReaderIsEmptyElement(readerOf(reader_)) == 1;
}

std::optional<std::string> XmlStream::attribute(const char* attributeName) const {
  xmlChar* value =
      xmlTextReaderGetAttribute(readerOf(reader_), reinterpret_cast<const xmlChar*>(attributeName));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string_view XmlStream::text() const {
  const xmlChar* value = xmlTextReaderConstValue(readerOf(reader_));
  return value == nullptr ? std::string_view() : reinterpret_cast<const char*>(value);
}

}  // namespace pk::pklog

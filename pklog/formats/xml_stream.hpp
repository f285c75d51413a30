// XML read node by node through expat, from any TextSource a chunk at a time, so that a large
// track costs no more memory than a chunk's nodes. Read safely for files from anywhere: expat
// fetches nothing (no network, no external DTD), and a document type declaration, where a file
// would define entities of its own, is refused outright, as neither TCX nor GPX has one.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pklog/formats/text_source.hpp"

struct XML_ParserStruct;

namespace pk::pklog {

class XmlStream {
 public:
  // A start tag (also of an element that is its own end, <a/>, which an end follows), an end
  // tag, or the text between tags that is not only blanks (CDATA too), in one piece.
  enum class Node { kStart, kEnd, kText };

  // Errors are PklogErrors naming `name` and the line.
  XmlStream(TextSource& source, std::string name);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The next node; false at the end of the document.
  bool next();
  Node node() const { return current_.node; }
  // An element's name without its namespace prefix.
  std::string_view name() const { return current_.name; }
  // A start tag's attribute, by its name without a prefix.
  std::optional<std::string> attribute(const char* name) const;
  std::string_view text() const { return current_.text; }
  [[noreturn]] void fail(const std::string& what) const;
  const std::string& fileName() const { return name_; }

 private:
  struct Event {
    Node node = Node::kText;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    unsigned long line = 0;
  };
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int size);
  static void onDoctype(void* self, const char*, const char*, const char*, int);
  void flushText();
  void stop(std::exception_ptr failure);
  bool parseMore();
  unsigned long line() const;

  TextSource& source_;
  std::string name_;
  XML_ParserStruct* parser_ = nullptr;
  std::deque<Event> events_;
  Event current_;
  std::string pendingText_;
  unsigned long pendingLine_ = 0;
  bool ended_ = false;
  bool doctype_ = false;
  std::string brokenAt_;        // the error of a document that is not XML, once its nodes are given
  std::exception_ptr failure_;  // thrown in a callback, kept until expat has returned
  std::vector<char> buffer_;
};

// The names of the elements the stream is inside, innermost last: what a text node's meaning
// depends on in TCX and GPX (a DistanceMeters in a Lap, not in a Trackpoint).
class ElementPath {
 public:
  explicit ElementPath(std::string root) { names_.push_back(std::move(root)); }
  // At a start tag, and at an end tag.
  void enter(std::string_view name) { names_.emplace_back(name); }
  void leave() {
    if (names_.size() > 1) names_.pop_back();
  }
  // The element `up` levels out from the innermost (0); empty beyond the root.
  std::string_view parent(std::size_t up) const {
    return names_.size() > up ? std::string_view(names_[names_.size() - 1 - up])
                              : std::string_view();
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace pk::pklog

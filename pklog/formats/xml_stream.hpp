// XML read node by node through libxml2's streaming reader, from any TextSource, so that a large
// track costs no more memory than one node. Read safely for files from anywhere: no network, no
// external DTD, no entity of the file's own expanded (a document type declaration is refused
// outright, as neither TCX nor GPX has one).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

class XmlStream {
 public:
  enum class Node { kStart, kEnd, kText, kOther };

  // Errors are PklogErrors naming `name` and the line.
  XmlStream(TextSource& source, std::string name);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The next node; false at the end of the document.
  bool next();
  Node node() const { return node_; }
  int depth() const;
  // An element's name without its namespace prefix.
  std::string_view name() const;
  // A start tag that is also its end (<a/>): no kEnd follows.
  bool empty() const;
  std::optional<std::string> attribute(const char* name) const;
  // A text node's text (CDATA too).
  std::string_view text() const;
  [[noreturn]] void fail(const std::string& what) const;
  const std::string& fileName() const { return name_; }

 private:
  static int readInto(void* self, char* buffer, int size);
  int line() const;

  TextSource& source_;
  std::string name_;
  void* reader_ = nullptr;  // xmlTextReaderPtr, kept out of this header
  Node node_ = Node::kOther;
  std::exception_ptr sourceFailure_;  // what the source threw inside libxml2's callback
  std::string firstError_;
};

// The names of the elements the stream is inside, innermost last: what a text node's meaning
// depends on in TCX and GPX (a DistanceMeters in a Lap, not in a Trackpoint).
class ElementPath {
 public:
  explicit ElementPath(std::string root) { names_.push_back(std::move(root)); }
  // At a start tag that is not its own end, and at an end tag.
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

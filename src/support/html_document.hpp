#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stimmwaage::support {

class HtmlTree;

// A handle on one element of an HtmlDocument; valid as long as the document lives, wherever the
// document is moved. Tag and attribute names are lower case, as the parser writes them.
class HtmlElement {
 public:
  HtmlElement() = default;
  HtmlElement(const HtmlTree* tree, std::uint32_t node) : tree_(tree), node_(node) {}

  std::string_view tag() const;
  bool is(std::string_view tag_name) const { return tag() == tag_name; }
  std::optional<std::string> attribute(std::string_view name) const;
  // Whether the class attribute, split on white space, holds the name.
  bool has_class(std::string_view name) const;

  std::optional<HtmlElement> parent() const;
  std::vector<HtmlElement> children() const;
  // The elements below this one in document order, without the element itself.
  std::vector<HtmlElement> descendants() const;
  std::vector<HtmlElement> descendants_by_tag(std::string_view tag_name) const;

  // The text nodes of the subtree in document order, without comments and without the
  // contents of script and style. The views point into the document.
  std::vector<std::string_view> text_pieces() const;
  // The pieces, each trimmed, empty ones left out, joined by single spaces.
  std::string text() const;

  // Tells the elements of one document apart, for maps keyed by element.
  std::uint32_t id() const { return node_; }
  const HtmlTree* tree() const { return tree_; }
  bool operator==(const HtmlElement& other) const = default;

 private:
  const HtmlTree* tree_ = nullptr;
  std::uint32_t node_ = 0;
};

// What a walk does with an element it has just opened.
enum class WalkStep { enter, skip };

// Receives a walk over a subtree in document order. close is called for every element whose
// open answered enter, after its subtree. Comments and other non-text nodes are not reported.
class HtmlVisitor {
 public:
  virtual ~HtmlVisitor() = default;
  virtual WalkStep open(HtmlElement element) = 0;
  virtual void close(HtmlElement /*element*/) {}
  virtual void text(std::string_view /*piece*/) {}
};

// Walks the element and everything below it without recursion, so that any depth of nesting
// is safe.
void walk(HtmlElement root, HtmlVisitor& visitor);

// A parsed HTML page: libxml2's lenient parser, which recovers from any markup, and the tree as
// libxml2's own tree builder would make it (no implied table sections), kept compactly: elements,
// texts and attributes in a few large blocks instead of an allocation per node, and no comments.
class HtmlDocument {
 public:
  // The text is taken as UTF-8 whatever a meta element declares; ill-formed bytes and NUL
  // bytes become U+FFFD first. An empty or unparsable text gives a document without elements.
  static HtmlDocument parse(std::string_view html);

  ~HtmlDocument();
  HtmlDocument(HtmlDocument&&) noexcept;
  HtmlDocument& operator=(HtmlDocument&&) noexcept;
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  std::optional<HtmlElement> root() const;
  // Every element in document order, and the walk over the whole document.
  std::vector<HtmlElement> elements() const;
  void walk(HtmlVisitor& visitor) const;

  std::vector<HtmlElement> elements_where(const std::function<bool(HtmlElement)>& wanted) const;
  std::optional<HtmlElement> first_where(const std::function<bool(HtmlElement)>& wanted) const;
  std::vector<HtmlElement> elements_by_tag(std::string_view tag_name) const;
  // Elements that carry the attribute; with a value, only those whose value equals it.
  std::vector<HtmlElement> elements_by_attribute(std::string_view name,
                                                 std::optional<std::string_view> value = {}) const;
  std::vector<HtmlElement> elements_by_class(std::string_view name) const;

 private:
  explicit HtmlDocument(std::unique_ptr<HtmlTree> tree);
  std::unique_ptr<HtmlTree> tree_;
};

}  // namespace stimmwaage::support

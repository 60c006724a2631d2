#include "support/html_document.hpp"

#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <span>
#include <unordered_map>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "support/ascii_case.hpp"
#include "support/unicode_space.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::support {

// The parsed page. Nodes stand in blocks and are numbered in the order the parser opened them;
// texts, attribute names and attribute values stand side by side in one buffer, and each tag
// name once. A page of a few megabytes has hundreds of thousands of nodes, which as separate
// objects took fifteen times the room of the page.
class HtmlTree {
 public:
  static constexpr std::uint32_t NONE = UINT32_MAX;
  enum class Kind : std::uint8_t { element, text, cdata };

  struct Node {
    std::uint32_t parent = NONE;
    std::uint32_t first_child = NONE;
    std::uint32_t next = NONE;
    std::uint32_t offset = 0;      // a text's start in texts_; an element's tag number
    std::uint32_t size = 0;        // a text's length; an element's number of attributes
    std::uint32_t attributes = 0;  // an element's first attribute
    Kind kind = Kind::element;
  };

  struct Attribute {
    std::uint32_t name_offset = 0;
    std::uint32_t name_size = 0;
    std::uint32_t value_offset = 0;
    std::uint32_t value_size = 0;
  };

  const Node& node(std::uint32_t index) const { return blocks_[index / BLOCK][index % BLOCK]; }
  Node& node(std::uint32_t index) { return blocks_[index / BLOCK][index % BLOCK]; }
  std::uint32_t first_top() const { return first_top_; }
  std::uint32_t& first_top() { return first_top_; }

  std::string_view tag(const Node& element) const { return tags_[element.offset]; }
  std::string_view text(const Node& text) const { return piece(text.offset, text.size); }
  std::string_view piece(std::uint32_t offset, std::uint32_t size) const {
    return std::string_view(texts_).substr(offset, size);
  }
  std::span<const Attribute> attributes(const Node& element) const {
    return std::span<const Attribute>(attributes_).subspan(element.attributes, element.size);
  }

  std::uint32_t add(const Node& node) {
    if (count_ == NONE) throw std::length_error("HTML page with too many nodes");
    if (count_ % BLOCK == 0) blocks_.push_back(std::make_unique<Node[]>(BLOCK));
    node_at(count_) = node;
    return count_++;
  }

  std::uint32_t tag_number(std::string_view name) {
    const auto found = tag_numbers_.find(name);
    if (found != tag_numbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(tags_.size());
    tag_numbers_.emplace(tags_.emplace_back(name), number);
    return number;
  }

  // Appends to the buffer and gives the offset of what was appended.
  std::uint32_t append(std::string_view text) {
    if (texts_.size() + text.size() > UINT32_MAX) throw std::length_error("HTML page with too much text");
    const auto offset = static_cast<std::uint32_t>(texts_.size());
    texts_.append(text);
    return offset;
  }

  // Extends the text node by more text, which continues it in the buffer.
  void extend(Node& text, std::string_view more) {
    if (text.offset + text.size != texts_.size()) {
      const std::string moved(this->text(text));
      text.offset = append(moved);
    }
    append(more);
    text.size += static_cast<std::uint32_t>(more.size());
  }

  void add_attribute(const Attribute& attribute) { attributes_.push_back(attribute); }
  std::uint32_t attribute_count() const { return static_cast<std::uint32_t>(attributes_.size()); }

  // Gives back what the buffers hold beyond their contents once the page is read.
  void finish() {
    texts_.shrink_to_fit();
    attributes_.shrink_to_fit();
  }

 private:
  static constexpr std::uint32_t BLOCK = 4096;
  Node& node_at(std::uint32_t index) { return blocks_[index / BLOCK][index % BLOCK]; }

  std::vector<std::unique_ptr<Node[]>> blocks_;
  std::uint32_t count_ = 0;
  std::uint32_t first_top_ = NONE;
  std::string texts_;
  std::vector<Attribute> attributes_;
  std::deque<std::string> tags_;  // never moved, so the map's keys stay valid
  std::unordered_map<std::string_view, std::uint32_t> tag_numbers_;
};

namespace {

using Node = HtmlTree::Node;
constexpr std::uint32_t NONE = HtmlTree::NONE;

// Recover from any markup, never touch the network, stay quiet, and lift the default nesting
// limit of 256 levels, which real pages exceed. The caller's decoding is final: a meta
// charset must not make libxml2 decode the text a second time.
constexpr int PARSE_OPTIONS = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                              HTML_PARSE_NOWARNING | XML_PARSE_HUGE | HTML_PARSE_IGNORE_ENC |
                              HTML_PARSE_NODEFDTD;

std::string_view as_view(const xmlChar* text) {
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text)};
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void ensure_parser_initialised() {
  // libxml2 wants one initialisation before parsers run on several threads.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
}

// Builds the tree from the parser's events exactly as libxml2's own tree builder does: every
// element goes below the innermost open one, a text continues the text node just before it,
// a comment between two texts keeps them apart, and text outside every element is dropped.
// Once the root element is closed, a further element goes below the root when the root is the
// document's first node, else beside it.
class TreeBuilder {
 public:
  explicit TreeBuilder(HtmlTree& tree) : tree_(tree) {}

  void start_element(const xmlChar* name, const xmlChar** attributes) {
    Node element;
    element.offset = tree_.tag_number(as_view(name));
    element.attributes = tree_.attribute_count();
    for (const xmlChar** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2) {
      HtmlTree::Attribute attribute;
      const std::string_view attribute_name = as_view(pair[0]);
      attribute.name_offset = tree_.append(attribute_name);
      attribute.name_size = static_cast<std::uint32_t>(attribute_name.size());
      if (pair[1] != nullptr) {
        const std::string_view value = as_view(pair[1]);
        attribute.value_offset = tree_.append(value);
        attribute.value_size = static_cast<std::uint32_t>(value.size());
      } else if (htmlIsBooleanAttr(pair[0]) != 0) {
        // A bare boolean attribute carries its own name as value.
        attribute.value_offset = attribute.name_offset;
        attribute.value_size = attribute.name_size;
      }
      tree_.add_attribute(attribute);
      ++element.size;
    }
    const std::uint32_t index = tree_.add(element);
    if (!open_.empty()) {
      link(open_.back(), index, Last::element);
    } else if (!document_has_children_) {
      document_has_children_ = true;
      first_is_root_ = true;
      link(top_, index, Last::element);
    } else if (first_is_root_) {
      link(closed_root_, index, Last::element);
    } else {
      link(top_, index, Last::element);
    }
    open_.push_back({index});
  }

  void end_element() {
    if (open_.empty()) return;
    if (first_is_root_ && open_.back().node == tree_.first_top()) closed_root_ = open_.back();
    open_.pop_back();
  }

  void characters(const xmlChar* text, int size, HtmlTree::Kind kind) {
    if (open_.empty() || size <= 0) return;
    const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    Open& parent = open_.back();
    const Last last = kind == HtmlTree::Kind::text ? Last::text : Last::cdata;
    if (parent.last == last) {
      tree_.extend(tree_.node(parent.last_child), piece);
      return;
    }
    Node node;
    node.kind = kind;
    node.offset = tree_.append(piece);
    node.size = static_cast<std::uint32_t>(piece.size());
    link(parent, tree_.add(node), last);
  }

  // A comment or processing instruction: not kept, but it stands between texts.
  void other() {
    if (!open_.empty()) {
      open_.back().last = Last::other;
    } else if (!document_has_children_) {
      document_has_children_ = true;
      first_is_root_ = false;
    }
  }

  // The document type node always goes first among the document's nodes.
  void document_type() {
    document_has_children_ = true;
    first_is_root_ = false;
  }

  // An exception cannot pass through the parser; it stops the parse and is thrown afterwards.
  template <typename Step>
  void guarded(xmlParserCtxtPtr context, Step step) {
    if (failure_) return;
    try {
      step();
    } catch (...) {
      failure_ = std::current_exception();
      xmlStopParser(context);
    }
  }

  void throw_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum class Last : std::uint8_t { none, element, text, cdata, other };
  struct Open {
    std::uint32_t node = NONE;  // NONE for the document itself
    std::uint32_t last_child = NONE;
    Last last = Last::none;
  };

  void link(Open& parent, std::uint32_t child, Last kind) {
    tree_.node(child).parent = parent.node;
    if (parent.last_child != NONE) {
      tree_.node(parent.last_child).next = child;
    } else if (parent.node == NONE) {
      tree_.first_top() = child;
    } else {
      tree_.node(parent.node).first_child = child;
    }
    parent.last_child = child;
    parent.last = kind;
  }

  HtmlTree& tree_;
  std::vector<Open> open_;
  Open top_;
  Open closed_root_;
  bool document_has_children_ = false;
  bool first_is_root_ = false;
  std::exception_ptr failure_;
};

struct Parse {
  xmlParserCtxtPtr context;
  TreeBuilder* builder;
};

TreeBuilder& builder_of(void* user_data) { return *static_cast<Parse*>(user_data)->builder; }
xmlParserCtxtPtr context_of(void* user_data) { return static_cast<Parse*>(user_data)->context; }

void on_start_element(void* user_data, const xmlChar* name, const xmlChar** attributes) {
  builder_of(user_data).guarded(context_of(user_data),
                                [&] { builder_of(user_data).start_element(name, attributes); });
}
void on_end_element(void* user_data, const xmlChar* /*name*/) {
  builder_of(user_data).guarded(context_of(user_data), [&] { builder_of(user_data).end_element(); });
}
void on_characters(void* user_data, const xmlChar* text, int size) {
  builder_of(user_data).guarded(context_of(user_data),
                                [&] { builder_of(user_data).characters(text, size, HtmlTree::Kind::text); });
}
void on_cdata(void* user_data, const xmlChar* text, int size) {
  builder_of(user_data).guarded(context_of(user_data),
                                [&] { builder_of(user_data).characters(text, size, HtmlTree::Kind::cdata); });
}
void on_comment(void* user_data, const xmlChar* /*text*/) { builder_of(user_data).other(); }
void on_processing_instruction(void* user_data, const xmlChar* /*target*/, const xmlChar* /*data*/) {
  builder_of(user_data).other();
}
void on_document_type(void* user_data, const xmlChar* /*name*/, const xmlChar* /*public_id*/,
                      const xmlChar* /*system_id*/) {
  builder_of(user_data).document_type();
}

struct ContextFree {
  void operator()(xmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

// Collects elements that a predicate accepts.
class Collector final : public HtmlVisitor {
 public:
  explicit Collector(const std::function<bool(HtmlElement)>& wanted, bool first_only = false)
      : wanted_(wanted), first_only_(first_only) {}
  WalkStep open(HtmlElement element) override {
    if (done_) return WalkStep::skip;
    if (wanted_(element)) {
      found_.push_back(element);
      done_ = first_only_;
    }
    return WalkStep::enter;
  }
  std::vector<HtmlElement> take() { return std::move(found_); }

 private:
  const std::function<bool(HtmlElement)>& wanted_;
  bool first_only_;
  bool done_ = false;
  std::vector<HtmlElement> found_;
};

// The elements below root (the walk starts at root itself) that the predicate accepts.
template <typename Wanted>
std::vector<HtmlElement> descendants_where(HtmlElement root, const Wanted& wanted) {
  const std::function<bool(HtmlElement)> below = [root, &wanted](HtmlElement element) {
    return !(element == root) && wanted(element);
  };
  Collector collector(below);
  walk(root, collector);
  return collector.take();
}

// The text pieces of a subtree; script and style hold code, not text.
class PieceCollector final : public HtmlVisitor {
 public:
  WalkStep open(HtmlElement element) override {
    return element.is("script") || element.is("style") ? WalkStep::skip : WalkStep::enter;
  }
  void text(std::string_view piece) override { pieces_.push_back(piece); }
  std::vector<std::string_view> take() { return std::move(pieces_); }

 private:
  std::vector<std::string_view> pieces_;
};

}  // namespace

std::string_view HtmlElement::tag() const { return tree_->tag(tree_->node(node_)); }

std::optional<std::string> HtmlElement::attribute(std::string_view name) const {
  for (const HtmlTree::Attribute& attribute : tree_->attributes(tree_->node(node_))) {
    if (!equals_ignoring_ascii_case(tree_->piece(attribute.name_offset, attribute.name_size), name)) continue;
    return std::string(tree_->piece(attribute.value_offset, attribute.value_size));
  }
  return std::nullopt;
}

bool HtmlElement::has_class(std::string_view name) const {
  const std::optional<std::string> classes = attribute("class");
  if (!classes || name.empty()) return false;
  std::string_view rest = *classes;
  while (!rest.empty()) {
    std::size_t start = 0;
    while (start < rest.size() && is_ascii_space(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
    if (rest.substr(start, end - start) == name) return true;
    rest.remove_prefix(end);
  }
  return false;
}

std::optional<HtmlElement> HtmlElement::parent() const {
  const std::uint32_t up = tree_->node(node_).parent;
  if (up == NONE) return std::nullopt;
  return HtmlElement(tree_, up);
}

std::vector<HtmlElement> HtmlElement::children() const {
  std::vector<HtmlElement> out;
  for (std::uint32_t child = tree_->node(node_).first_child; child != NONE; child = tree_->node(child).next) {
    if (tree_->node(child).kind == HtmlTree::Kind::element) out.emplace_back(tree_, child);
  }
  return out;
}

std::vector<HtmlElement> HtmlElement::descendants() const {
  return descendants_where(*this, [](HtmlElement) { return true; });
}

std::vector<HtmlElement> HtmlElement::descendants_by_tag(std::string_view tag_name) const {
  const std::string wanted = ascii_lower(tag_name);
  return descendants_where(*this, [&wanted](HtmlElement element) { return element.tag() == wanted; });
}

std::vector<std::string_view> HtmlElement::text_pieces() const {
  PieceCollector collector;
  support::walk(*this, collector);
  return collector.take();
}

std::string HtmlElement::text() const {
  std::string out;
  for (std::string_view piece : text_pieces()) {
    piece = trim_unicode_space(piece);
    if (piece.empty()) continue;
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

void walk(HtmlElement root, HtmlVisitor& visitor) {
  const HtmlTree* const tree = root.tree();
  if (tree == nullptr) return;
  const std::uint32_t top = root.id();
  std::uint32_t index = top;
  while (true) {
    const Node& node = tree->node(index);
    bool descend = false;
    if (node.kind == HtmlTree::Kind::element) {
      if (visitor.open(HtmlElement(tree, index)) == WalkStep::enter) {
        descend = node.first_child != NONE;
        if (!descend) visitor.close(HtmlElement(tree, index));
      }
    } else {
      visitor.text(tree->text(node));
    }
    if (descend) {
      index = node.first_child;
      continue;
    }
    // On to the next node in document order, closing every element whose subtree ends here.
    while (index != top && tree->node(index).next == NONE) {
      index = tree->node(index).parent;
      visitor.close(HtmlElement(tree, index));
    }
    if (index == top) return;
    index = tree->node(index).next;
  }
}

HtmlDocument::HtmlDocument(std::unique_ptr<HtmlTree> tree) : tree_(std::move(tree)) {}
HtmlDocument::~HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;

namespace {

// libxml2 ends the document at the first NUL byte; HTML parsers read it as U+FFFD and go on.
std::string replace_nul_bytes(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t nul = text.find('\0'); nul != std::string_view::npos; nul = text.find('\0', nul + 1)) ++count;
  std::string out;
  out.reserve(text.size() + 2 * count);
  std::size_t start = 0;
  for (std::size_t nul = text.find('\0'); nul != std::string_view::npos; nul = text.find('\0', start)) {
    out.append(text.substr(start, nul - start));
    out.append("\xEF\xBF\xBD");
    start = nul + 1;
  }
  out.append(text.substr(start));
  return out;
}

// Reads the text into the tree with libxml2's HTML parser, set up as htmlReadMemory sets it up
// but with the tree builder above in place of libxml2's.
void read_into(HtmlTree& tree, std::string& repaired, std::string_view input) {
  const std::unique_ptr<xmlParserCtxt, ContextFree> context(
      xmlCreateMemoryParserCtxt(input.data(), static_cast<int>(input.size())));
  if (!context) throw std::bad_alloc();
  // The parser holds its own copy of the text now (input may point into the repaired one).
  std::string().swap(repaired);
  xmlSAXHandlerV1 events;
  std::memset(&events, 0, sizeof events);
  events.startElement = on_start_element;
  events.endElement = on_end_element;
  events.characters = on_characters;
  events.cdataBlock = on_cdata;
  events.comment = on_comment;
  events.processingInstruction = on_processing_instruction;
  events.internalSubset = on_document_type;
  events.initialized = 1;
  std::memcpy(context->sax, &events, sizeof events);
  TreeBuilder builder(tree);
  Parse parse{context.get(), &builder};
  context->userData = &parse;
  htmlCtxtUseOptions(context.get(), PARSE_OPTIONS);
  context->html = 1;
  if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8"); utf8 != nullptr) {
    xmlSwitchToEncoding(context.get(), utf8);
  }
  htmlParseDocument(context.get());
  builder.throw_failure();
}

}  // namespace

HtmlDocument HtmlDocument::parse(std::string_view html) {
  ensure_parser_initialised();
  auto tree = std::make_unique<HtmlTree>();
  std::string repaired;
  std::string_view input = html;
  if (!is_valid_utf8(html)) {
    repaired = replace_invalid_utf8(html);
    input = repaired;
  }
  if (input.find('\0') != std::string_view::npos) {
    repaired = replace_nul_bytes(input);
    input = repaired;
  }
  // libxml2 counts its input in an int; nothing that large is a web page.
  if (!input.empty() && input.size() <= static_cast<std::size_t>(INT_MAX)) {
    read_into(*tree, repaired, input);
  }
  tree->finish();
  return HtmlDocument(std::move(tree));
}

std::optional<HtmlElement> HtmlDocument::root() const {
  if (tree_->first_top() == NONE) return std::nullopt;
  return HtmlElement(tree_.get(), tree_->first_top());
}

// Only elements stand at the top: text outside every element is not kept.
void HtmlDocument::walk(HtmlVisitor& visitor) const {
  for (std::uint32_t top = tree_->first_top(); top != NONE; top = tree_->node(top).next) {
    support::walk(HtmlElement(tree_.get(), top), visitor);
  }
}

std::vector<HtmlElement> HtmlDocument::elements() const {
  return elements_where([](HtmlElement) { return true; });
}

std::vector<HtmlElement> HtmlDocument::elements_where(
    const std::function<bool(HtmlElement)>& wanted) const {
  Collector collector(wanted);
  walk(collector);
  return collector.take();
}

std::optional<HtmlElement> HtmlDocument::first_where(
    const std::function<bool(HtmlElement)>& wanted) const {
  Collector collector(wanted, true);
  walk(collector);
  std::vector<HtmlElement> found = collector.take();
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<HtmlElement> HtmlDocument::elements_by_tag(std::string_view tag_name) const {
  const std::string wanted = ascii_lower(tag_name);
  return elements_where([&wanted](HtmlElement element) { return element.tag() == wanted; });
}

std::vector<HtmlElement> HtmlDocument::elements_by_attribute(
    std::string_view name, std::optional<std::string_view> value) const {
  return elements_where([name, value](HtmlElement element) {
    const std::optional<std::string> found = element.attribute(name);
    return found.has_value() && (!value || *found == *value);
  });
}

std::vector<HtmlElement> HtmlDocument::elements_by_class(std::string_view name) const {
  return elements_where([name](HtmlElement element) { return element.has_class(name); });
}

}  // namespace stimmwaage::support

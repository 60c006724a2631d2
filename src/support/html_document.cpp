#include "support/html_document.hpp"

#include <climits>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "support/ascii_case.hpp"
#include "support/unicode_space.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::support {

namespace {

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

bool is_text_node(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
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

std::string_view HtmlElement::tag() const { return as_view(node_->name); }

std::optional<std::string> HtmlElement::attribute(std::string_view name) const {
  for (const xmlAttr* attr = node_->properties; attr != nullptr; attr = attr->next) {
    if (!equals_ignoring_ascii_case(as_view(attr->name), name)) continue;
    const xmlNode* value = attr->children;
    if (value == nullptr) return std::string();
    if (value->next == nullptr && is_text_node(value)) return std::string(as_view(value->content));
    xmlChar* joined = xmlNodeListGetString(node_->doc, value, 1);
    std::string out(as_view(joined));
    xmlFree(joined);
    return out;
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
  xmlNode* up = node_->parent;
  if (up == nullptr || up->type != XML_ELEMENT_NODE) return std::nullopt;
  return HtmlElement(up);
}

std::vector<HtmlElement> HtmlElement::children() const {
  std::vector<HtmlElement> out;
  for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) out.emplace_back(child);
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
  xmlNode* const top = root.node();
  if (top == nullptr) return;
  xmlNode* node = top;
  while (true) {
    bool descend = false;
    if (node->type == XML_ELEMENT_NODE) {
      if (visitor.open(HtmlElement(node)) == WalkStep::enter) {
        descend = node->children != nullptr;
        if (!descend) visitor.close(HtmlElement(node));
      }
    } else if (is_text_node(node)) {
      visitor.text(as_view(node->content));
    }
    if (descend) {
      node = node->children;
      continue;
    }
    // On to the next node in document order, closing every element whose subtree ends here.
    while (node != top && node->next == nullptr) {
      node = node->parent;
      visitor.close(HtmlElement(node));
    }
    if (node == top) return;
    node = node->next;
  }
}

void HtmlDocument::DocFree::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

HtmlDocument::HtmlDocument(_xmlDoc* doc) : doc_(doc) {}
HtmlDocument::~HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;

namespace {

// libxml2 ends the document at the first NUL byte; HTML parsers read it as U+FFFD and go on.
std::string replace_nul_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t start = 0;
  for (std::size_t nul = text.find('\0'); nul != std::string_view::npos; nul = text.find('\0', start)) {
    out.append(text.substr(start, nul - start));
    out.append("\xEF\xBF\xBD");
    start = nul + 1;
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

HtmlDocument HtmlDocument::parse(std::string_view html) {
  ensure_parser_initialised();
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
  if (input.empty() || input.size() > static_cast<std::size_t>(INT_MAX)) {
    return HtmlDocument(nullptr);
  }
  return HtmlDocument(htmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr,
                                     "UTF-8", PARSE_OPTIONS));
}

std::optional<HtmlElement> HtmlDocument::root() const {
  if (!doc_) return std::nullopt;
  xmlNode* element = xmlDocGetRootElement(doc_.get());
  if (element == nullptr) return std::nullopt;
  return HtmlElement(element);
}

void HtmlDocument::walk(HtmlVisitor& visitor) const {
  if (!doc_) return;
  for (xmlNode* node = doc_->children; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      support::walk(HtmlElement(node), visitor);
    } else if (is_text_node(node)) {
      visitor.text(as_view(node->content));
    }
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

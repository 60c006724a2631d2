#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stimmwaage::fuzz {

// The fuzzer's bytes, with a few taken off the front to choose among variants.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // One byte as a choice among count variants (the first when none is left).
  std::size_t choose(std::size_t count) {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return byte % count;
  }

  // The bytes up to the first line end, taken off (all of them when there is none).
  std::string_view line() {
    const auto end = rest_.find('\n');
    const auto taken = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return taken;
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace stimmwaage::fuzz

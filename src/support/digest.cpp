/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, for bytes in memory or for a file read
 * piece by piece. Both routes feed a Sha256 object through update and end with one call of hex,
 * which finalises the context, so neither may follow it. Library failures surface as
 * std::runtime_error, read errors as std::system_error.
 */
#include "support/digest.hpp"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "support/file_descriptor.hpp"

namespace stimmwaage::support {
namespace {

constexpr std::size_t FILE_CHUNK_BYTES = 1048576;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One running SHA-256 computation.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new()) {
    // The member already owns the context here, so it is freed even when the constructor throws.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }

  void update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed");
  }

  std::string hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
      // High four bits first: a byte of 0x3A gives '3' and then 'a'.
      out += HEX[digest[i] >> 4];
      out += HEX[digest[i] & 0x0F];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), fmt::format("cannot read {}", path.string()));
}

}  // namespace

std::string sha256_bytes(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.hex();
}

std::optional<std::string> sha256_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_open()) {
    // A dangling link counts as missing too, as for any other existence test.
    if (errno == ENOENT) return std::nullopt;
    fail(errno, path);
  }
  Sha256 sha;
  std::vector<char> chunk(FILE_CHUNK_BYTES);
  while (true) {
    const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
    if (count < 0) {
      // A signal interrupted the read before any byte arrived, so nothing is lost by repeating it.
      if (errno == EINTR) continue;
      fail(errno, path);
    }
    // Only zero means end of file; a short count is normal, and just that many bytes are hashed.
    if (count == 0) break;
    sha.update(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
  }
  return sha.hex();
}

void release_digest_thread_state() { OPENSSL_thread_stop(); }

}  // namespace stimmwaage::support

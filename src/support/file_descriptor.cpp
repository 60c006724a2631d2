/*
 * Closes the owned descriptor on destruction, on move assignment or on request.
 */
#include "support/file_descriptor.hpp"

#include <unistd.h>

namespace stimmwaage::support {

FileDescriptor::~FileDescriptor() { close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Reset even after a failed close, so the destructor does not close the number again.
  fd_ = -1;
  return result;
}

}  // namespace stimmwaage::support

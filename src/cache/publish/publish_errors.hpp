#pragma once

#include <stdexcept>

namespace stimmwaage::cache {

// The folder to publish from does not exist or is no folder; nothing was copied.
class WebsiteSourceMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The publish target was refused before anything was copied or deleted: a mirror onto it
// could wipe a file system, the user's files, the program's own folders or the source.
class PublishRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace stimmwaage::cache

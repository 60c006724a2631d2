#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/file_descriptor.hpp"

namespace stimmwaage::testing {

// A TCP connection to 127.0.0.1 that sends bytes exactly as given, for requests that an
// HTTP client would tidy up before sending.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (!socket_.is_open()) throw std::runtime_error("socket");
    timeval timeout{10, 0};
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("connect");
    }
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("send");
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Sends as much as the server takes within the time; how many bytes went out. Stops early
  // when the server closes the connection or stops reading.
  std::size_t send_until_refused(std::string_view bytes, std::size_t total, int timeout_ms) {
    timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(socket_.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::size_t sent_total = 0;
    while (sent_total < total) {
      const auto sent = ::send(socket_.get(), bytes.data(), std::min(bytes.size(), total - sent_total), MSG_NOSIGNAL);
      if (sent <= 0) break;
      sent_total += static_cast<std::size_t>(sent);
    }
    return sent_total;
  }

  // Whether the server still holds the connection open (nothing to read, no end seen).
  bool still_open() {
    char byte;
    const auto got = ::recv(socket_.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

  // What arrived next; throws when the connection ended first.
  std::string read_some() {
    char buffer[4096];
    const auto got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    if (got <= 0) throw std::runtime_error("connection ended");
    return std::string(buffer, static_cast<std::size_t>(got));
  }

  // Everything the server sends until it closes the connection (or goes quiet for 10 s).
  std::string read_all() {
    std::string received;
    char buffer[4096];
    for (;;) {
      const auto got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
      if (got <= 0) return received;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  support::FileDescriptor socket_;
};

// One answer split into its status code, its header block and its body.
struct RawAnswer {
  int status = 0;
  std::string headers;
  std::string body;
};

inline RawAnswer parse_answer(const std::string& bytes) {
  RawAnswer answer;
  const auto head_end = bytes.find("\r\n\r\n");
  if (bytes.rfind("HTTP/1.", 0) != 0 || head_end == std::string::npos) return answer;
  answer.status = std::stoi(bytes.substr(9, 3));
  answer.headers = bytes.substr(0, head_end + 2);
  answer.body = bytes.substr(head_end + 4);
  return answer;
}

// Reads exactly one answer with a Content-Length from a connection that stays open.
inline RawAnswer read_one_answer(RawConnection& connection) {
  std::string bytes;
  for (;;) {
    bytes += connection.read_some();
    const auto head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    const auto field = bytes.find("Content-Length: ");
    if (field == std::string::npos || field > head_end) return parse_answer(bytes);
    const auto length = std::stoul(bytes.substr(field + 16));
    if (bytes.size() >= head_end + 4 + length) return parse_answer(bytes);
  }
}

// Sends one request with "Connection: close" added after the request line.
inline RawAnswer exchange(int port, std::string_view method, std::string_view target) {
  RawConnection connection(port);
  connection.send(std::string(method) + " " + std::string(target) +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return parse_answer(connection.read_all());
}

}  // namespace stimmwaage::testing

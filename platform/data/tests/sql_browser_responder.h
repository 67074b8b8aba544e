#pragma once
// A SQL Server browser service on loopback for tests: it answers every request on its UDP
// port with its datagrams, after an optional delay, and keeps the request bytes it received.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/tests/local_server.h"

namespace pelmaris::data::testing {

// A UDP port no one listens on now (the responders bind it again with SO_REUSEADDR).
inline std::uint16_t FreeUdpPort() { return static_cast<std::uint16_t>(FreeLoopbackPort(SOCK_DGRAM)); }

// The browser's answer: 0x05, the length in 16 bits little-endian, the records.
inline std::string BrowserAnswer(const std::string& records) {
  return std::string(1, '\x05') + static_cast<char>(records.size() & 0xFF) + static_cast<char>(records.size() >> 8) +
         records;
}

// One instance's record as the browser service writes it.
inline std::string InstanceRecord(const std::string& server, const std::string& instance) {
  return "ServerName;" + server + ";InstanceName;" + instance + ";IsClustered;No;Version;15.0.2000.5;tcp;1433;;";
}

class BrowserResponder {
 public:
  // address "0.0.0.0" hears broadcasts; a loopback address such as "127.0.0.2" only requests
  // sent to it.
  BrowserResponder(const char* address, std::uint16_t port, std::vector<std::string> datagrams,
                   std::chrono::milliseconds delay = {})
      : datagrams_(std::move(datagrams)), delay_(delay) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &bound.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
    thread_ = std::thread([this] { Serve(); });
  }
  ~BrowserResponder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool Bound() const { return bound_; }
  std::vector<unsigned char> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      unsigned char request[64];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t size = ::recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size != 1) continue;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request[0]);
      }
      std::this_thread::sleep_for(delay_);
      for (const std::string& datagram : datagrams_) {
        ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }

  std::vector<std::string> datagrams_;
  std::chrono::milliseconds delay_;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<unsigned char> requests_;
  std::thread thread_;
};

}  // namespace pelmaris::data::testing

// SPDX-License-Identifier: MIT
#pragma once
// Stand-ins for hidraw nodes: a SOCK_SEQPACKET socket keeps report boundaries, blocks a writer
// while its peer does not read, and tells the peer when the last descriptor of the other end has
// been closed.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "hid/platform/linux/linux_hidraw.h"

namespace brelmox {

// Bounds a wait that only a fault would make long, so that such a fault fails instead of hangs.
inline constexpr int kHangGuardMs = 60'000;

// Stand-in nodes open at once, so the layer may wait for them as long as a fault would take:
// a loaded machine then cannot make an open look stuck.
inline NodeAccess StandInAccess(NodeOpener open) {
  return NodeAccess{.open = std::move(open), .openBound = std::chrono::milliseconds(kHangGuardMs)};
}

struct SocketPair {
  int layer = -1;  // the end the layer is given (as a duplicate)
  int peer = -1;   // the device's end, held by the test
  SocketPair() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) {
      layer = ends[0];
      peer = ends[1];
    }
  }
  ~SocketPair() {
    CloseLayer();
    ClosePeer();
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  void CloseLayer() { CloseFd(layer); }
  void ClosePeer() { CloseFd(peer); }
  static void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Waits (hang guard only) for `fd` to be readable, then reads one message; -1 when none came.
inline ssize_t ReceiveOne(int fd, std::vector<std::uint8_t>& into) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, kHangGuardMs) != 1) return -1;
  into.resize(4096);
  const ssize_t got = ::recv(fd, into.data(), into.size(), 0);
  if (got >= 0) into.resize(static_cast<std::size_t>(got));
  return got;
}

// True when the layer has closed every descriptor of its end of `pair`, after reading away the
// messages still queued (kept in `received` if given).
inline bool LayerLetGo(SocketPair& pair,
                       std::vector<std::vector<std::uint8_t>>* received = nullptr) {
  std::vector<std::uint8_t> message;
  for (;;) {
    const ssize_t got = ReceiveOne(pair.peer, message);
    if (got <= 0) return got == 0;
    if (received != nullptr) received->push_back(message);
  }
}

}  // namespace brelmox

#include "LoopbackServer.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace {

struct WinsockUser {
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};

SOCKET BoundLoopbackSocket(int& port) {
  static WinsockUser winsock;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int length = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return s;
}

}  // namespace

LoopbackServer::LoopbackServer(bool answer) : answer_(answer) {
  listener_ = BoundLoopbackSocket(port_);
  if (listener_ == INVALID_SOCKET) return;
  listen(listener_, 8);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  for (SOCKET s : held_) closesocket(s);
}

int LoopbackServer::ClosedPort() {
  int port = 0;
  SOCKET s = BoundLoopbackSocket(port);
  closesocket(s);
  return port;
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::Serve() {
  while (!stopping_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    timeval wait{0, 100 * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    Handle(client);
  }
}

void LoopbackServer::Handle(SOCKET client) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  size_t contentLength = 0;
  bool continued = false;
  while (!stopping_) {
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(client, &readable);
    timeval wait{0, 100 * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    const int got = recv(client, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    data.append(buffer, static_cast<size_t>(got));
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::string head = data.substr(0, headEnd);
        const auto at = head.find("Content-Length: ");
        if (at != std::string::npos) contentLength = std::strtoul(head.c_str() + at + 16, nullptr, 10);
        if (!continued && head.find("Expect: 100-continue") != std::string::npos) {
          const char reply[] = "HTTP/1.1 100 Continue\r\n\r\n";
          send(client, reply, sizeof(reply) - 1, 0);
          continued = true;
        }
      }
    }
  }
  RecordedRequest request;
  if (headEnd != std::string::npos) {
    request.head = data.substr(0, headEnd);
    request.body = data.substr(headEnd + 4);
  } else {
    request.head = data;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  if (answer_) {
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(client, reply, sizeof(reply) - 1, 0);
    shutdown(client, SD_SEND);
    closesocket(client);
  } else {
    held_.push_back(client);  // never answered; closed when the server stops
  }
}

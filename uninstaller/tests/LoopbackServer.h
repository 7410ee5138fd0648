#pragma once
// A small HTTP server on 127.0.0.1 for the report tests: it records each request and either
// answers "200 OK" or, when silent, never answers.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
  std::string head;  // request line and headers, up to the blank line
  std::string body;
  std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
  bool HasHeaderLine(const std::string& line) const {
    return (head + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
  }
};

class LoopbackServer {
 public:
  explicit LoopbackServer(bool answer = true);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<RecordedRequest> requests() const;

  // A port on 127.0.0.1 that nobody listens on.
  static int ClosedPort();

 private:
  void Serve();
  void Handle(SOCKET client);

  bool answer_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<SOCKET> held_;
  std::thread thread_;
};

#pragma once
// What the server panel needs of the server it switches on and off; the web server implements it,
// and tests put a stand-in in its place.

#include <string>

namespace kvizor::server {

// The result of an operation that may fail: empty message on success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status Failure(std::string message) { return Status{message.empty() ? "failed" : std::move(message)}; }
};

class ServerControl {
 public:
  virtual ~ServerControl() = default;
  // Starts listening on port; does nothing when listening already.
  virtual Status Listen(int port) = 0;
  virtual void StopListening() = 0;
  virtual bool Listening() const = 0;
  virtual std::string LocalHostName() const = 0;
  // Names and folders are file-system text (UTF-8).
  virtual void SetMainDocument(std::string name) = 0;
  virtual std::string MainDocument() const = 0;
  virtual void SetBasePath(std::string prefix) = 0;
  virtual void SetServedFolder(std::string folder) = 0;
};

}  // namespace kvizor::server

#pragma once
// What the server panel needs of the server it switches on and off; the web server implements it,
// and tests put a stand-in in its place.

#include <string>

#include "document/result.h"

namespace kvizor::server {

// The program's one result type: success, or a Failure with the reason (and the errno where there is one).
using kvizor::Status;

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

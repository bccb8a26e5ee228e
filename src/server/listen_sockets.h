#pragma once
// The server's listening socket, and the open-file limit it serves under.

#include <sys/resource.h>

#include <string>

#include "document/result.h"

namespace kvizor::server {

// "what: the error's text", from errno.
std::string ErrnoText(const char* what);
// The process or the machine has no descriptor or memory left for a socket: a matter of the moment,
// not of the socket asked for.
bool OutOfResources(int error);

// Each connection may hold its socket and an open file; the usual soft limit of 1024 descriptors
// would turn a full house into refused connections and missing files. Raises the soft limit towards
// `wanted` as far as the hard limit allows; gives the limit in force.
rlim_t RaiseOpenFileLimit(rlim_t wanted);

struct ListeningSocket {
  int fd = -1;  // open also when a later step failed: the caller closes it
  int boundPort = 0;
  bool portTaken = false;  // the failure was a port in use: the panel then moves to the next one
  Status status;
};
// A non-blocking socket listening on `address` (numeric IPv4 or IPv6, "[::1]" too; empty: every address
// of the machine in both families, IPv4 alone where it has no IPv6) and `port` (0: any free one).
ListeningSocket OpenListeningSocket(const std::string& address, int port);

}  // namespace kvizor::server

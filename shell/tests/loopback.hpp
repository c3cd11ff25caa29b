// A loopback HTTPS server for network tests: a test certificate authority
// and a server certificate for 127.0.0.1 and localhost made with openssl,
// and loopback_server.mjs run with node.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "test_util.hpp"

namespace tessary::scratch {

// Hides the command's output and returns system's raw status, which is nonzero when the command
// fails.
inline int run_quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Makes ca.pem, server.key and server.pem in `dir` under the authority `name`.
inline void make_test_authority(const std::string& dir, const std::string& name) {
  const std::string d = "'" + dir + "'";
  std::string script =
      "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + name +
      "' -keyout ca.key -out ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
      " && openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout server.key -out server.csr"
      " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf"
      " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out server.pem";
  // The parentheses make the whole chain one command, so run_quiet's redirection covers every
  // step.
  if (run_quiet("(" + script + ")") != 0) throw std::runtime_error("openssl couldn't make the test authority");
}

class LoopbackServer {
 public:
  // Starts loopback_server.mjs under node in a child process and takes the port from the first
  // line the server prints.
  LoopbackServer(const std::string& dir, const std::string& files = "") {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const std::string script = std::string(TESSARY_TEST_SOURCE_DIR) + "/loopback_server.mjs";
      const std::string key = dir + "/server.key", cert = dir + "/server.pem";
      // With no files, the first nullptr ends the argument list; _exit(127) runs only if exec
      // fails.
      execlp("node", "node", script.c_str(), key.c_str(), cert.c_str(), files.empty() ? nullptr : files.c_str(), nullptr);
      _exit(127);
    }
    // Closing the parent's write end lets read return 0 if the child dies before printing, instead
    // of blocking.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, which counts as a failed start.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("the loopback server didn't start");
  }
  ~LoopbackServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tessary::scratch

/*
 * Runs fmat as a child process whose standard input and output are pipes, then writes JSON-RPC
 * messages to it and reads its answers back. Each message is either Content-Length framed or a
 * single line. Incoming bytes collect in a buffer until a whole message can be parsed. A message
 * that does not satisfy the current wait goes into a kept list, and later waits search that list
 * first, which lets request() skip past notifications. finish() closes the server's input and
 * reaps the child; the destructor calls it if it has not yet run.
 */
#include "server/rpc_test_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Long enough for any search these tests make; it only stops a hung server from hanging the
// suite, and measures nothing.
constexpr int kQuietMillis = 60000;

}  // namespace

RpcTestClient::RpcTestClient(const std::vector<std::string>& args, bool framed,
                             const std::string& cwd)
    : framed_(framed) {
  // The parent writes to in[1] and the server reads in[0]; the server writes to out[1] and the
  // parent reads out[0].
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0)
    std::abort();
  pid_ = fork();
  // The child closes every original pipe end after the dup2 calls. If it kept in[1] open, the
  // server's input would never reach end of file.
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    // A failed chdir or exec exits with 127, which finish() then reports.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
      _exit(127);
    std::vector<char*> argv;
    // execv takes non-const char pointers, so the program path and the arguments are copied into
    // mutable strings first.
    std::string program = FMAT_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  // With the parent's copy of out[1] closed, read() returns 0 once the server exits.
  close(out[1]);
  toServer_ = in[1];
  fromServer_ = out[0];
  // Writing to a server that has exited then fails with an error instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
}

RpcTestClient::~RpcTestClient() {
  if (pid_ > 0)
    finish();
}

void RpcTestClient::sendRaw(const std::string& bytes) {
  size_t done = 0;
  // The loop covers partial writes; on an error the remaining bytes are dropped.
  while (done < bytes.size()) {
    const ssize_t n = write(toServer_, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

void RpcTestClient::send(const nlohmann::json& message) {
  const std::string body = message.dump();
  // A 17-byte body goes out as "Content-Length: 17\r\n\r\n" followed by the body.
  sendRaw(framed_ ? "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body
                  : body + "\n");
}

nlohmann::json RpcTestClient::request(const std::string& method, const nlohmann::json& params) {
  const int id = nextId_++;
  send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  return receive([&](const nlohmann::json& m) {
    // A response carries the request's id and has no "method", so a request from the server that
    // reuses that id is not taken as the answer.
    return m.contains("id") && m["id"] == id && !m.contains("method");
  });
}

void RpcTestClient::notify(const std::string& method, const nlohmann::json& params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

nlohmann::json RpcTestClient::diagnostics(const std::string& uri) {
  const nlohmann::json m = receive([&](const nlohmann::json& m) {
    // Uses value() because responses have no "method" member.
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
  });
  return m.is_null() ? m : m["params"]["diagnostics"];
}

nlohmann::json RpcTestClient::receive(const std::function<bool(const nlohmann::json&)>& match) {
  // Kept messages are scanned oldest first, and the match is removed so it is returned only once.
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (match(*it)) {
      nlohmann::json m = *it;
      kept_.erase(it);
      return m;
    }
  }
  nlohmann::json m;
  while (readMessage(m)) {
    if (match(m))
      return m;
    kept_.push_back(m);
  }
  return nullptr;
}

bool RpcTestClient::received(const std::function<bool(const nlohmann::json&)>& match) const {
  for (const nlohmann::json& m : kept_) {
    if (match(m))
      return true;
  }
  return false;
}

bool RpcTestClient::readMessage(nlohmann::json& message) {
  for (;;) {
    if (framed_) {
      // The length is the text that starts 16 characters after "Content-Length: " and runs up to
      // the blank line.
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t at = buffer_.find("Content-Length: ");
        const size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
        // When the body is not fully buffered yet, control falls through to read more.
        if (buffer_.size() >= end + 4 + length) {
          message = nlohmann::json::parse(buffer_.substr(end + 4, length));
          buffer_.erase(0, end + 4 + length);
          return true;
        }
      }
    } else if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
      message = nlohmann::json::parse(buffer_.substr(0, end));
      buffer_.erase(0, end + 1);
      return true;
    }
    pollfd p{fromServer_, POLLIN, 0};
    // Stops on a quiet timeout or a poll error, and on end of file or a read error.
    if (poll(&p, 1, kQuietMillis) <= 0)
      return false;
    char chunk[65536];
    const ssize_t n = read(fromServer_, chunk, sizeof chunk);
    if (n <= 0)
      return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

int RpcTestClient::finish() {
  if (toServer_ >= 0)
    close(toServer_);
  toServer_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  close(fromServer_);
  // An exit status of 0 gives 0, and a server killed by SIGKILL (9) gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

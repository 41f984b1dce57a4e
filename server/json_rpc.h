// JSON-RPC 2.0 over a byte stream: reading framed messages, checking them, answering them.
//
// The language server frames each message with a Content-Length header; the MCP stdio transport
// puts one message on each line. Both share the checks and the error answers, so that no message
// a client sends, however malformed, ends the server.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jsonrpc {

// The error codes of JSON-RPC 2.0 and the language server protocol.
enum : int32_t {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
};

enum class Framing {
  kContentLength,  // "Content-Length: N" and other headers, a blank line, N bytes
  kLines,          // one message a line, ended by LF
};

// Splits the bytes read from the client into message bodies.
class MessageReader {
 public:
  // A body larger than this is refused rather than buffered: no client sends one.
  static constexpr size_t kMaxBody = 64u << 20;
  // Headers longer than this are not headers.
  static constexpr size_t kMaxHeader = 8192;

  explicit MessageReader(Framing framing) : framing_(framing) {}

  enum class Next {
    kNeedMore,  // no whole message yet
    kMessage,   // `body` holds one
    kBadFrame,  // bytes that frame no message were dropped; `body` says what was wrong
  };
  // Adds bytes read from the client.
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  Next next(std::string& body);

 private:
  Next nextFramed(std::string& body);
  Next nextLine(std::string& body);

  Framing framing_;
  std::string buffer_;
  size_t used_ = 0;
  // A too-long message being skipped: bytes still to drop (framed), or drop up to the next LF.
  size_t skipBytes_ = 0;
  bool skipLine_ = false;
};

// Frames one message body for the transport.
std::string frame(Framing framing, const std::string& body);

// What a handler throws to answer a request with an error.
struct Error : std::runtime_error {
  Error(int32_t code, const std::string& message) : std::runtime_error(message), code(code) {}
  int32_t code;
};

// The body of an error answer; `id` is null when the request's id could not be read.
std::string errorResponse(const nlohmann::json& id, int32_t code, const std::string& message);
std::string resultResponse(const nlohmann::json& id, const nlohmann::json& result);

// Checks one message body and hands it on: a request to `onRequest` (whose result or Error is the
// answer), a notification to `onNotification`, and an answer to a request of ours to
// `onResponse`. Returns the answer to send, or nothing (a notification, a response). The
// parameters are an empty object when the message has none.
struct Handlers {
  std::function<nlohmann::json(const std::string& method, const nlohmann::json& params)> onRequest;
  std::function<void(const std::string& method, const nlohmann::json& params)> onNotification;
  std::function<void(const nlohmann::json& message)> onResponse;
};
std::optional<std::string> handleMessage(const std::string& body, const Handlers& handlers);

// One client on a pair of file descriptors.
class Connection {
 public:
  Connection(Framing framing, int in, int out) : framing_(framing), in_(in), out_(out) {}
  // Writes one message; false when the client can no longer be written to.
  bool send(const std::string& body);
  // Sends a request of the server's own to the client; its answer comes to onResponse.
  bool sendRequest(const std::string& method, const nlohmann::json& params);
  // Reads and answers messages until the input ends or `stop` says so after a message. A frame
  // that holds no message is answered with a parse error. False when the input ended first.
  bool run(const Handlers& handlers, const std::function<bool()>& stop);

 private:
  Framing framing_;
  int in_;
  int out_;
  int64_t nextId_ = 1;
};

}  // namespace jsonrpc

// A JSON-RPC client for the servers' tests: runs the real fmat with pipes on its standard input
// and output and exchanges messages with it as an editor or an agent would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class RpcTestClient {
 public:
  // Content-Length framing (a language server) or one message a line (MCP).
  RpcTestClient(const std::vector<std::string>& args, bool framed, const std::string& cwd = "");
  ~RpcTestClient();

  void send(const nlohmann::json& message);
  // Bytes as they stand, framing and all.
  void sendRaw(const std::string& bytes);
  // Sends a request with the next id and returns its answer (messages before it are kept).
  nlohmann::json request(const std::string& method, const nlohmann::json& params);
  void notify(const std::string& method, const nlohmann::json& params);
  // The first message, received or kept, that `match` accepts; a null json when none came
  // before the server went quiet for a long while or ended.
  nlohmann::json receive(const std::function<bool(const nlohmann::json&)>& match);
  // Whether a message received but not yet taken matches; reads nothing more.
  bool received(const std::function<bool(const nlohmann::json&)>& match) const;
  // The next diagnostics published for `uri`.
  nlohmann::json diagnostics(const std::string& uri);
  // Closes the server's input and returns its exit status (1000 + signal when killed).
  int finish();

 private:
  bool readMessage(nlohmann::json& message);

  bool framed_;
  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string buffer_;
  std::vector<nlohmann::json> kept_;
  int nextId_ = 1;
};

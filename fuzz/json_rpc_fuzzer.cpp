// The servers' message reader and checks on any bytes a client may send: the first byte picks
// the framing (Content-Length or one message a line), the rest arrives in pieces whose sizes the
// input also chooses. Every answer must be a JSON-RPC 2.0 message, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "server/json_rpc.h"

using nlohmann::json;

namespace {

// Reads parameters the way the servers' handlers do, so that wrong types reach the checks.
json handle(const std::string& method, const json& params) {
  if (method == "textDocument/didOpen")
    return params.at("textDocument").at("text").get<std::string>().size();
  if (method == "tools/call")
    return params.at("name").get<std::string>() + params.value("arguments", json::object()).dump();
  if (method == "fail")
    throw jsonrpc::Error(jsonrpc::kInvalidParams, "refused");
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const auto framing = data[0] & 1 ? jsonrpc::Framing::kLines : jsonrpc::Framing::kContentLength;
  const size_t piece = 1 + data[1] % 64;
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  jsonrpc::Handlers handlers;
  handlers.onRequest = handle;
  handlers.onNotification = [](const std::string& method, const json& params) {
    handle(method, params);
  };
  handlers.onResponse = [](const json& message) { FUZZ_CHECK(message.contains("id")); };
  jsonrpc::MessageReader reader(framing);
  for (size_t at = 0; at < input.size(); at += piece) {
    reader.feed(std::string_view(input).substr(at, piece));
    std::string body;
    for (auto next = reader.next(body); next != jsonrpc::MessageReader::Next::kNeedMore;
         next = reader.next(body)) {
      if (next == jsonrpc::MessageReader::Next::kBadFrame)
        continue;
      FUZZ_CHECK(body.size() <= jsonrpc::MessageReader::kMaxBody);
      // Any exception escaping here is a crash: libFuzzer reports it as one.
      const std::optional<std::string> answer = jsonrpc::handleMessage(body, handlers);
      if (answer) {
        const json parsed = json::parse(*answer);
        FUZZ_CHECK(parsed.at("jsonrpc") == "2.0");
        FUZZ_CHECK(parsed.contains("result") != parsed.contains("error"));
      }
    }
  }
  return 0;
}

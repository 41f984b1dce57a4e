// The message reader and the checks that every message passes before a handler sees it.
#include "server/json_rpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Feeds `input` in pieces of `piece` bytes and collects what the reader gives: bodies, and
// "!" before what was wrong with a bad frame.
std::vector<std::string> readAll(jsonrpc::Framing framing, const std::string& input, size_t piece) {
  // A fresh reader per call, so no buffered bytes carry over from one row or piece size to the
  // next.
  jsonrpc::MessageReader reader(framing);
  std::vector<std::string> out;
  // The input is fed `piece` bytes at a time, and substr clamps the last piece: 12 bytes in pieces
  // of 5 are fed as 5, 5 and 2.
  for (size_t at = 0; at < input.size(); at += piece) {
    reader.feed(std::string_view(input).substr(at, piece));
    std::string body;
    // After each piece the reader is drained until it asks for more bytes, so every frame that
    // piece completed is collected before the next piece arrives. A kMessage result adds the body,
    // and any other result adds "!" and the text the reader left in `body`.
    for (auto next = reader.next(body); next != jsonrpc::MessageReader::Next::kNeedMore;
         next = reader.next(body))
      out.push_back(next == jsonrpc::MessageReader::Next::kMessage ? body : "!" + body);
  }
  return out;
}

TEST(JsonRpc, ReaderSplitsFramesHoweverTheBytesArrive) {
  using F = jsonrpc::Framing;
  // `expected` lists, in order, each body the reader gives and each rejected frame as "!" plus its
  // reason. The rows with a good frame after a bad one show that the reader carries on after an
  // error.
  struct Row {
    const char* name;
    F framing;
    std::string input;
    std::vector<std::string> expected;
  } rows[] = {
      {"two frames",
       F::kContentLength,
       "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
       {"{}", "[1]"}},
      {"other headers, any case",
       F::kContentLength,
       "content-type: application/vscode-jsonrpc\r\ncontent-length:  4 \r\n\r\nnull",
       {"null"}},
      {"empty body", F::kContentLength, "Content-Length: 0\r\n\r\n", {""}},
      {"no length, then a good frame",
       F::kContentLength,
       "X: 1\r\n\r\nContent-Length: 2\r\n\r\n{}",
       {"!no Content-Length header", "{}"}},
      {"bad length",
       F::kContentLength,
       "Content-Length: -1\r\n\r\n",
       {"!Content-Length is not a number"}},
      {"no colon", F::kContentLength, "garbage\r\n\r\n", {"!header line without a colon"}},
      {"huge length skips its body",
       F::kContentLength,
       "Content-Length: 99999999999\r\n\r\n",
       {"!Content-Length over 67108864 bytes"}},
      {"lines", F::kLines, "{\"a\":1}\n\n  \r\n[2]\r\n", {"{\"a\":1}", "[2]"}},
      {"last line unended", F::kLines, "{}\n{", {"{}"}},
  };
  for (const Row& row : rows) {
    // Each row runs with one-byte pieces, five-byte pieces and the whole input at once, so a
    // header, a CRLF or a body may be split at any byte and must still give the same result.
    for (size_t piece : {size_t(1), size_t(5), row.input.size()}) {
      SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(readAll(row.framing, row.input, piece), row.expected);
    }
  }
}

TEST(JsonRpc, EndlessHeaderIsDropped) {
  // The junk is 10 bytes past kMaxHeader and is fed as one piece. The expected output is the
  // length error, then a colon error for what was left of that header, then the good frame, so the
  // reader recovers from an overlong header.
  const std::string junk(jsonrpc::MessageReader::kMaxHeader + 10, 'x');
  EXPECT_EQ(readAll(jsonrpc::Framing::kContentLength, junk + "\r\n\r\nContent-Length: 2\r\n\r\n{}",
                    junk.size()),
            std::vector<std::string>(
                {"!header longer than 8192 bytes", "!header line without a colon", "{}"}));
}

TEST(JsonRpc, MessagesAreCheckedBeforeHandlersSeeThem) {
  std::vector<std::string> seen;
  jsonrpc::Handlers handlers;
  // Records each call before acting on it. "fail" throws a jsonrpc::Error whose code and message
  // the row expects back unchanged. "typed" reads params.n as an int, so a string n or a missing n
  // makes the json library throw, and both rows expect -32602 for that.
  handlers.onRequest = [&](const std::string& method, const json& params) -> json {
    seen.push_back("request " + method + " " + params.dump());
    if (method == "fail")
      throw jsonrpc::Error(-32001, "it failed");
    if (method == "typed")
      return params.at("n").get<int>();
    return "ok";
  };
  // Notifications also throw here, yet the "note" row expects no reply: a notification is never
  // answered, even when its handler fails.
  handlers.onNotification = [&](const std::string& method, const json&) {
    seen.push_back("notification " + method);
    throw jsonrpc::Error(-1, "never answered");
  };
  // Gets messages that carry an id and a result but no method, as in the "fmat-1" row; such a
  // message also gets no reply.
  handlers.onResponse = [&](const json& m) { seen.push_back("response " + m["id"].dump()); };

  struct Row {
    const char* body;
    // A leading '-' means that only the error code is compared. Any other text must match the
    // reply exactly; dump prints object keys in sorted order, which is why "id" comes before
    // "jsonrpc".
    const char* answer;  // empty: none
  } rows[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"m"})", R"({"id":1,"jsonrpc":"2.0","result":"ok"})"},
      {R"({"jsonrpc":"2.0","id":"s","method":"m","params":[1]})",
       R"({"id":"s","jsonrpc":"2.0","result":"ok"})"},
      {R"({"jsonrpc":"2.0","method":"note"})", ""},
      {R"({"jsonrpc":"2.0","id":"fmat-1","result":null})", ""},
      {R"({"jsonrpc":"2.0","id":2,"method":"fail"})",
       R"({"error":{"code":-32001,"message":"it failed"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"typed","params":{"n":"x"}})", "-32602"},
      {R"({"jsonrpc":"2.0","id":4,"method":"typed","params":{}})", "-32602"},
      {"{", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {"\"text\"", "-32600"},
      {R"({"jsonrpc":"1.0","id":5,"method":"m"})", "-32600"},
      {R"({"jsonrpc":"2.0","id":{"x":1},"method":"m"})", "-32600"},
      {R"({"jsonrpc":"2.0","id":6})", "-32600"},
      {R"({"jsonrpc":"2.0","id":7,"method":8})", "-32600"},
      {R"({"jsonrpc":"2.0","id":8,"method":"m","params":"p"})", "-32600"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    const std::optional<std::string> answer = jsonrpc::handleMessage(row.body, handlers);
    if (row.answer[0] == '\0') {
      EXPECT_FALSE(answer.has_value());
    } else if (row.answer[0] == '-') {
      ASSERT_TRUE(answer.has_value());
      // std::stoi("-32602") gives the number that the reply's error.code must equal.
      EXPECT_EQ(json::parse(*answer)["error"]["code"], std::stoi(row.answer));
    } else {
      // value_or turns a missing reply into a readable mismatch rather than a bad_optional_access.
      EXPECT_EQ(answer.value_or("none"), row.answer);
    }
  }
  // Only messages that pass the checks appear here. Parse errors and invalid requests never reach
  // a handler, while both "typed" rows do and fail inside it. A request without params is shown as
  // {} here.
  EXPECT_EQ(seen, std::vector<std::string>({"request m {}", "request m [1]", "notification note",
                                            "response \"fmat-1\"", "request fail {}",
                                            "request typed {\"n\":\"x\"}", "request typed {}"}));
}

}  // namespace

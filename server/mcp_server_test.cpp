// fmat --mcp driven by a JSON-RPC client as a coding agent drives it.
#include "server/mcp_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "server/rpc_test_client.h"
#include "tests/test_support.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

const std::string kShared =
    "def total(values, n):\n"
    "    result = 0\n"
    "    for value in values:\n"
    "        if value > 0:\n"
    "            result += value * 3\n"
    "        else:\n"
    "            result -= value // 2\n"
    "    return result + n\n";

// A tool's own failure comes back inside "result" with "isError" set, not as a JSON-RPC error, so
// every tool call here must carry a result.
json call(RpcTestClient& client, const std::string& tool, const json& arguments) {
  const json answer = client.request("tools/call", {{"name", tool}, {"arguments", arguments}});
  EXPECT_TRUE(answer.contains("result")) << answer.dump();
  return answer["result"];
}

TEST(McpServer, ListsAndCallsItsToolsAndRefusesOutsidePaths) {
  TempDir tree;
  const std::string a = tree.write("a.py", "import os\n\n" + kShared);
  const std::string b = tree.write("pkg/b.py", kShared + "\nprint(1)\n");
  tree.write("pkg/c.py", "x = 1\n");
  // `false` selects one message a line, the MCP framing, and only Python files are read.
  RpcTestClient client({"--mcp", "--languages=python", tree.path()}, false);

  // The handshake comes first: initialize, then the initialized notification, before any tool is
  // listed or called.
  const json init =
      client.request("initialize", {{"protocolVersion", "2025-06-18"},
                                    {"capabilities", json::object()},
                                    {"clientInfo", {{"name", "test"}, {"version", "1"}}}});
  EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
  EXPECT_TRUE(init["result"]["capabilities"].contains("tools"));
  client.notify("notifications/initialized", json::object());

  const json tools = client.request("tools/list", json::object())["result"]["tools"];
  std::set<std::string> names;
  for (const json& tool : tools) {
    names.insert(tool["name"].get<std::string>());
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_TRUE(tool["annotations"]["readOnlyHint"]);
  }
  EXPECT_EQ(names, std::set<std::string>({"check_snippet", "file_duplicates", "summary"}));

  // The snippet, indented differently, is found in both files with their lines.
  std::string snippet = kShared;
  // Adds one space after each newline that is followed by a space, deepening only the indented
  // lines; "\n    result" becomes "\n     result". The search resumes at at + 2, past the inserted
  // space.
  for (size_t at = snippet.find("\n "); at != std::string::npos; at = snippet.find("\n ", at + 2))
    snippet.insert(at + 1, " ");
  json found = call(client, "check_snippet", {{"text", snippet}, {"language", "python"}});
  EXPECT_FALSE(found["isError"]);
  const json matches = found["structuredContent"]["matches"];
  // One group matches, starting at the snippet's first line, with one place in each file.
  ASSERT_EQ(matches.size(), 1u) << found.dump();
  EXPECT_EQ(matches[0]["snippetStartLine"], 1);
  ASSERT_EQ(matches[0]["places"].size(), 2u);
  // b.py comes first because the walk enters the pkg subfolder before it reaches a.py in the root.
  EXPECT_EQ(matches[0]["places"][0]["path"], b);
  EXPECT_EQ(matches[0]["places"][0]["startLine"], 1);
  EXPECT_EQ(matches[0]["places"][0]["lines"], kShared);
  EXPECT_EQ(matches[0]["places"][1]["path"], a);
  EXPECT_EQ(matches[0]["places"][1]["startLine"], 3);
  // The text content is the structured content dumped as JSON, so parsing it gives back the same
  // object.
  EXPECT_EQ(json::parse(found["content"][0]["text"].get<std::string>()),
            found["structuredContent"]);

  const json fresh =
      call(client, "check_snippet", {{"text", "print('new')\n"}, {"language", "python"}});
  EXPECT_EQ(fresh["structuredContent"]["found"], false);

  // A path relative to the workspace or absolute names the same file.
  for (const std::string& path : {std::string("pkg/b.py"), b}) {
    SCOPED_TRACE(path);
    const json groups =
        call(client, "file_duplicates", {{"path", path}})["structuredContent"]["groups"];
    ASSERT_EQ(groups.size(), 1u);
    // In the search's order: a folder's subfolders before its files.
    EXPECT_EQ(groups[0]["places"][0], json({{"path", b}, {"startLine", 1}, {"endLine", 8}}));
    EXPECT_EQ(groups[0]["places"][1], json({{"path", a}, {"startLine", 3}, {"endLine", 10}}));
  }

  const json summary = call(client, "summary", json::object())["structuredContent"];
  // pkg/c.py is counted among the files even though it takes part in no group.
  EXPECT_EQ(summary["files"], 3);
  EXPECT_EQ(summary["groups"], 1);
  EXPECT_EQ(summary["duplicatedLines"], 16);
  EXPECT_EQ(summary["largestGroups"].size(), 1u);

  struct Refused {
    const char* tool;
    json arguments;
  } refused[] = {
      {"file_duplicates", {{"path", "/etc/passwd"}}},
      {"file_duplicates", {{"path", "../outside.py"}}},
      {"file_duplicates", {{"path", 7}}},
      {"check_snippet", {{"text", kShared}, {"language", "klingon"}}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.arguments.dump());
    const json answer = call(client, r.tool, r.arguments);
    EXPECT_TRUE(answer["isError"]);
    EXPECT_FALSE(answer["content"][0]["text"].get<std::string>().empty());
  }
  // An unknown tool name gives invalid params (-32602), an unsupported method gives method not
  // found (-32601), and a line that is not JSON gives a parse error (-32700). The parse error
  // carries no usable id, so it is found by its "error" member.
  EXPECT_EQ(client.request("tools/call", {{"name", "write_file"}})["error"]["code"], -32602);
  EXPECT_EQ(client.request("resources/list", json::object())["error"]["code"], -32601);
  client.sendRaw("{not json\n");
  EXPECT_EQ(client.receive([](const json& m) { return m.contains("error"); })["error"]["code"],
            -32700);
  // Closing the server's input ends it, and a clean end exits with 0.
  EXPECT_EQ(client.finish(), 0);
}

}  // namespace

namespace {

// The official TypeScript SDK's client (npm @modelcontextprotocol/sdk) as the agent, with its own
// checks of the protocol and of each answer against the tools' declared schemas.
TEST(McpServer, TheSdkClientListsAndCallsTheTools) {
  // The test runs only when the SDK folder is named and node can be found on the path.
  const char* sdk = std::getenv("FMAT_MCP_SDK");
  if (sdk == nullptr || std::system("command -v node > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "FMAT_MCP_SDK (a node_modules folder holding @modelcontextprotocol/sdk) is "
                    "not set, or node is missing";
  TempDir tree;
  const std::string shared =
      "int total(const int* v, int n) {\n  int sum = 0;\n  for (int i = 0; i < n; ++i) {\n"
      "    if (v[i] > 0)\n      sum += v[i] * 3;\n    else\n      sum -= v[i] / 2;\n  }\n"
      "  return sum + n;\n}\n";
  tree.write("a.cpp", shared);
  tree.write("b.cpp", "// b\n" + shared);
  // The client's files lie outside the workspace, which would search them.
  TempDir scratch;
  scratch.write("snippet", shared);
  // The script receives the snippet through FMAT_SNIPPET, and the fmat binary and the workspace
  // folder as its arguments. It writes its findings to out.json and its errors to err.txt.
  const std::string command = "cd '" + scratch.path() +
                              "' && FMAT_SNIPPET=\"$(cat snippet)\" node '" FMAT_SOURCE_DIR
                              "/server/testdata/mcp_sdk_client.mjs' '" FMAT_BINARY "' '" +
                              tree.path() + "' > out.json 2> err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << scratch.read("err.txt");
  const json out = json::parse(scratch.read("out.json"));
  EXPECT_EQ(out["tools"], json({"check_snippet", "file_duplicates", "summary"}));
  EXPECT_EQ(out["server"], "fragmatch");
  EXPECT_EQ(out["snippetMatches"], 1);
  EXPECT_EQ(out["fileGroups"], 1);
  EXPECT_EQ(out["outsideIsError"], true);
  EXPECT_EQ(out["groups"], 1);
}

}  // namespace

// fmat --lsp driven through whole exchanges by a JSON-RPC client, as an editor drives it.
#include "server/lsp_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "server/rpc_test_client.h"
#include "tests/test_support.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// Ten lines that the default match length of 8 finds in both files.
const std::string kShared =
    "int total(const int* v, int n) {\n"
    "  int sum = 0;\n"
    "  for (int i = 0; i < n; ++i) {\n"
    "    if (v[i] > 0)\n"
    "      sum += v[i] * 3;\n"
    "    else\n"
    "      sum -= v[i] / 2;\n"
    "  }\n"
    "  return sum + n;\n"
    "}\n";

json range(int first, int last) {
  return {{"start", {{"line", first}, {"character", 0}}},
          {"end", {{"line", last}, {"character", 0}}}};
}

json initialize(RpcTestClient& client, const std::string& root) {
  const json answer = client.request(
      "initialize",
      {{"processId", nullptr},
       {"rootUri", fileUriOf(root)},
       {"capabilities",
        {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}});
  client.notify("initialized", json::object());
  // The server asks the client to watch the workspace's files.
  const json watch = client.receive(
      [](const json& m) { return m.value("method", "") == "client/registerCapability"; });
  EXPECT_EQ(watch["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
  client.send({{"jsonrpc", "2.0"}, {"id", watch["id"]}, {"result", nullptr}});
  return answer;
}

void openFile(RpcTestClient& client, const std::string& path, const std::string& text) {
  client.notify(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", fileUriOf(path)}, {"languageId", "cpp"}, {"version", 1}, {"text", text}}}});
}

void changeFile(RpcTestClient& client, const std::string& path, int version,
                const std::string& text) {
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", fileUriOf(path)}, {"version", version}}},
                 {"contentChanges", {{{"text", text}}}}});
}

TEST(LspServer, MarksCopiesFollowsEditsAndEndsCleanly) {
  TempDir tree;
  const std::string a = tree.write("src/a.cpp", "#include <x>\n\n" + kShared);
  const std::string b = tree.write("lib/b.cpp", "// b\n" + kShared + "int other() { return 1; }\n");
  tree.write("lib/readme.txt", "not read: the search takes the design's languages\n");
  RpcTestClient client({"--lsp"}, true, tree.path());

  const json init = initialize(client, tree.path());
  ASSERT_TRUE(init.contains("result")) << init.dump();
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 1);
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "fragmatch");

  // Opened as on disk: one diagnostic over lines 3..12 (2..12 from 0), the copy in b.cpp related.
  openFile(client, a, tree.read("src/a.cpp"));
  json diagnostics = client.diagnostics(fileUriOf(a));
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["range"], range(2, 12));
  EXPECT_EQ(diagnostics[0]["severity"], 3);
  EXPECT_EQ(diagnostics[0]["source"], "fragmatch");
  EXPECT_EQ(diagnostics[0]["message"], "10 lines duplicated in 1 other place");
  ASSERT_EQ(diagnostics[0]["relatedInformation"].size(), 1u);
  EXPECT_EQ(diagnostics[0]["relatedInformation"][0]["location"],
            json({{"uri", fileUriOf(b)}, {"range", range(1, 11)}}));

  // The action on a line of the copy goes to the other copy, and the command shows it.
  const json actions =
      client.request("textDocument/codeAction", {{"textDocument", {{"uri", fileUriOf(a)}}},
                                                 {"range", range(5, 5)},
                                                 {"context", {{"diagnostics", json::array()}}}});
  ASSERT_EQ(actions["result"].size(), 1u) << actions.dump();
  const json command = actions["result"][0]["command"];
  const json jump =
      client.request("workspace/executeCommand",
                     {{"command", command["command"]}, {"arguments", command["arguments"]}});
  EXPECT_EQ(jump["result"]["uri"], fileUriOf(b));
  const json show =
      client.receive([](const json& m) { return m.value("method", "") == "window/showDocument"; });
  EXPECT_EQ(show["params"]["selection"], range(1, 11));

  // An unsaved edit that breaks the copy clears the mark; one that brings it back, lower down,
  // marks the new place.
  std::string broken = "#include <x>\n\n" + kShared;
  broken.replace(broken.find("sum += v[i] * 3"), 15, "sum += v[i] * 7");
  changeFile(client, a, 2, broken);
  EXPECT_EQ(client.diagnostics(fileUriOf(a)), json::array());
  changeFile(client, a, 3, "#include <x>\n\nint x;\nint y;\n\n" + kShared);
  diagnostics = client.diagnostics(fileUriOf(a));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["range"], range(5, 15));

  // A file that another program writes is seen once the client tells of it.
  const std::string c = tree.write("c.cpp", kShared);
  client.notify("workspace/didChangeWatchedFiles",
                {{"changes", {{{"uri", fileUriOf(c)}, {"type", 1}}}}});
  diagnostics = client.diagnostics(fileUriOf(a));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["message"], "10 lines duplicated in 2 other places");

  // Closing the file clears its marks; the disk's text counts again.
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", fileUriOf(a)}}}});
  EXPECT_EQ(client.diagnostics(fileUriOf(a)), json::array());

  EXPECT_EQ(client.request("shutdown", nullptr)["result"], nullptr);
  client.notify("exit", nullptr);
  EXPECT_EQ(client.finish(), 0);
}

TEST(LspServer, AnswersBadMessagesWithErrors) {
  TempDir tree;
  TempDir outside;
  const std::string stranger = outside.write("x.cpp", kShared);
  tree.write("a.cpp", kShared);
  RpcTestClient client({"--lsp"}, true, tree.path());

  const json early = client.request("textDocument/codeAction", json::object());
  EXPECT_EQ(early["error"]["code"], -32002);
  initialize(client, tree.path());

  const auto frame = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const auto nextError = [&] {
    return client.receive([](const json& m) { return m.contains("error"); });
  };
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    json id;
  } cases[] = {
      {"not JSON", frame("{\"jsonrpc\": \"2.0\", \"id\": 1,"), -32700, nullptr},
      {"no Content-Length", "Content-Type: x\r\n\r\n", -32700, nullptr},
      {"length not a number", "Content-Length: ten\r\n\r\n", -32700, nullptr},
      {"not an object", frame("[1, 2]"), -32600, nullptr},
      {"no version", frame(R"({"id": 2, "method": "shutdown"})"), -32600, 2},
      {"unknown method", frame(R"({"jsonrpc": "2.0", "id": 3, "method": "no/such"})"), -32601, 3},
      {"params missing",
       frame(R"({"jsonrpc": "2.0", "id": 4, "method": "textDocument/codeAction", "params": {}})"),
       -32602, 4},
      {"params of the wrong type",
       frame(
           R"({"jsonrpc": "2.0", "id": 5, "method": "workspace/executeCommand", "params": {"command": 5}})"),
       -32602, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.sendRaw(c.bytes);
    const json error = nextError();
    EXPECT_EQ(error["error"]["code"], c.code) << error.dump();
    EXPECT_EQ(error["id"], c.id);
  }

  // A file outside the workspace gets nothing: no marks on opening, an error on asking.
  openFile(client, stranger, kShared);
  const json refused =
      client.request("textDocument/codeAction",
                     {{"textDocument", {{"uri", fileUriOf(stranger)}}}, {"range", range(0, 1)}});
  EXPECT_EQ(refused["error"]["code"], -32602);
  // The answer came after anything the open made the server send.
  EXPECT_FALSE(client.received([&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" &&
           m["params"]["uri"] == fileUriOf(stranger);
  }));

  // Exit without shutdown: status 1.
  client.notify("exit", nullptr);
  EXPECT_EQ(client.finish(), 1);
}

TEST(LspServer, FileUrisRoundTrip) {
  const std::string path = "/tmp/a b/ü%#?.cpp";
  EXPECT_EQ(fileUriOf(path), "file:///tmp/a%20b/%C3%BC%25%23%3F.cpp");
  EXPECT_EQ(pathOfFileUri(fileUriOf(path)), path);
  EXPECT_EQ(pathOfFileUri("file://localhost/tmp/x.cpp"), "/tmp/x.cpp");
  EXPECT_EQ(pathOfFileUri("file://other/tmp/x.cpp"), "");
  EXPECT_EQ(pathOfFileUri("untitled:1"), "");
  EXPECT_EQ(pathOfFileUri("file:///tmp/a/../../etc/passwd"), "/etc/passwd");
}

}  // namespace

namespace {

// A real editor as the client: headless Neovim starts the server on its workspace, opens a file
// and reports the diagnostics it shows.
TEST(LspServer, NeovimShowsTheDiagnostics) {
  if (std::system("command -v nvim > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "nvim is not installed (Debian package neovim); the editor test is skipped";
  TempDir tree;
  const std::string a = tree.write("a.cpp", "#include <x>\n\n" + kShared);
  tree.write("b.cpp", kShared);
  const std::string command = "cd '" + tree.path() + "' && FMAT_BIN='" FMAT_BINARY "' FMAT_ROOT='" +
                              tree.path() + "' FMAT_FILE='" + a + "' FMAT_OUT='" + tree.path() +
                              "diagnostics.txt' HOME='" + tree.path() +
                              "' nvim --headless -u NONE -i NONE -n -c 'luafile " FMAT_SOURCE_DIR
                              "/server/testdata/nvim_diagnostics.lua' > /dev/null 2>&1 < /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Neovim's last line is the range's end line, the start of the line after the copy.
  EXPECT_EQ(tree.read("diagnostics.txt"),
            "2-12 fragmatch 3 10 lines duplicated in 1 other place\n");
}

}  // namespace

/*
 * Serves tool calls over newline-framed JSON-RPC against one Workspace, built from the settings'
 * search paths or, when there are none, the current directory. request answers initialize, ping
 * and tools/list itself and passes tools/call to callTool. callTool checks the arguments of one of
 * three tools and runs a snippet query, a per-file group lookup or a workspace summary. Results
 * are wrapped by toolResult as both text and structured JSON. Bad tool arguments and workspace
 * failures come back as tool errors inside a normal result, while an unknown tool or method is a
 * JSON-RPC error. No state tracks the session, so requests need not follow initialize.
 */
#include "server/mcp_server.h"

#include <memory>
#include <string>
#include <vector>

#include "server/json_rpc.h"
#include "server/workspace.h"
#include "version.h"

using nlohmann::json;

namespace {

// Lines quoted from each place: enough to recognise the code, not a whole file.
constexpr int32_t kMaxQuotedLines = 200;
// How many of the largest groups the summary tool returns.
constexpr size_t kLargestGroups = 10;

// The required fields in each schema are the same ones callTool checks, so a client that follows
// the schema passes those checks.
json tools() {
  return json::array(
      {{{"name", "check_snippet"},
        {"title", "Check a snippet for existing copies"},
        {"description",
         "Find where the code of a snippet already occurs in the workspace, with the matching "
         "lines. A match needs as many consecutive lines as the server's match length "
         "(blank lines and comments not counted)."},
        {"inputSchema",
         {{"type", "object"},
          {"properties",
           {{"text", {{"type", "string"}, {"description", "The source code to look for"}}},
            {"language",
             {{"type", "string"},
              {"description",
               "Its language, as fmat --list-languages names it (c++, python...)"}}}}},
          {"required", {"text", "language"}}}},
        {"annotations", {{"readOnlyHint", true}}}},
       {{"name", "file_duplicates"},
        {"title", "Duplicated code of a file"},
        {"description", "The groups of duplicated code with a place in a file of the workspace."},
        {"inputSchema",
         {{"type", "object"},
          {"properties",
           {{"path",
             {{"type", "string"},
              {"description", "The file, absolute or relative to the workspace's first folder"}}}}},
          {"required", {"path"}}}},
        {"annotations", {{"readOnlyHint", true}}}},
       {{"name", "summary"},
        {"title", "Duplication in the workspace"},
        {"description",
         "The workspace's files, lines, groups, duplicated lines and largest groups."},
        {"inputSchema", {{"type", "object"}, {"properties", json::object()}}},
        {"annotations", {{"readOnlyHint", true}}}}});
}

json placeJson(const WorkspacePlace& p) {
  return {{"path", p.path}, {"startLine", p.startLine}, {"endLine", p.endLine}};
}

json groupJson(const WorkspaceGroup& g) {
  char key[17];
  // Prints the key as 16 zero-padded lowercase hex digits, which with the terminator fill the 17
  // bytes; a key of 255 gives "00000000000000ff".
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(g.key));
  json places = json::array();
  for (const WorkspacePlace& p : g.places)
    places.push_back(placeJson(p));
  return {{"key", key}, {"kind", g.kind}, {"lines", g.lines}, {"places", places}};
}

// Lines first to last (from 1) of `text`.
std::string linesOf(const std::string& text, int32_t first, int32_t last) {
  // Caps the quote at kMaxQuotedLines: first 1 with last 500 gives last 200.
  last = std::min(last, first + kMaxQuotedLines - 1);
  std::string out;
  int32_t line = 1;
  size_t from = 0;
  // Walks the text line by line and appends each wanted line with a '\n', even the last line of a
  // text that lacks one. Lines asked for beyond the end of the text are simply not produced.
  while (from <= text.size() && line <= last) {
    // A last line with no newline makes find return npos, which is clamped to the text's end.
    const size_t end = std::min(text.find('\n', from), text.size());
    if (line >= first)
      out.append(text, from, end - from).append("\n");
    from = end + 1;
    ++line;
  }
  return out;
}

// A tool's answer: the JSON as text for the model, and as structured content for programs.
json toolResult(const json& content) {
  // The replace handler keeps invalid UTF-8 in quoted code from making dump throw.
  return {
      {"content",
       {{{"type", "text"}, {"text", content.dump(2, ' ', false, json::error_handler_t::replace)}}}},
      {"structuredContent", content},
      {"isError", false}};
}

// An error carries only the text, with no structuredContent.
json toolError(const std::string& message) {
  return {{"content", {{{"type", "text"}, {"text", message}}}}, {"isError", true}};
}

class McpServer {
 public:
  McpServer(const Settings& settings, int in, int out)
      : connection_(jsonrpc::Framing::kLines, in, out) {
    // The roots are copied, so the "." fallback leaves the settings unchanged.
    std::vector<std::string> roots = settings.searchPaths;
    if (roots.empty())
      roots.push_back(".");
    workspace_ = std::make_unique<Workspace>(settings, roots);
  }

  int run() {
    jsonrpc::Handlers handlers;
    handlers.onRequest = [this](const std::string& m, const json& p) { return request(m, p); };
    // Every notification, initialized included, is ignored.
    handlers.onNotification = [](const std::string&, const json&) {};
    // The stop predicate is never true, so the loop runs until the connection ends, and the status
    // is always 0.
    connection_.run(handlers, [] { return false; });
    return 0;
  }

 private:
  json request(const std::string& method, const json& params) {
    if (method == "initialize") {
      return {{"protocolVersion", kMcpProtocolVersion},
              {"capabilities", {{"tools", {{"listChanged", false}}}}},
              {"serverInfo",
               {{"name", "fragmatch"}, {"title", "Fragmatch"}, {"version", FMAT_VERSION}}},
              {"instructions",
               "Before writing a new function, call check_snippet with its code to see whether "
               "the workspace already has it."}};
    }
    if (method == "ping")
      return json::object();
    if (method == "tools/list")
      return {{"tools", tools()}};
    if (method == "tools/call")
      return callTool(params.at("name").get<std::string>(),
                      params.contains("arguments") ? params["arguments"] : json::object());
    throw jsonrpc::Error(jsonrpc::kMethodNotFound, "method not found: " + method);
  }

  json callTool(const std::string& name, const json& arguments) {
    if (!arguments.is_object())
      throw jsonrpc::Error(jsonrpc::kInvalidParams, "arguments must be an object");
    if (name == "check_snippet") {
      const auto text = arguments.find("text");
      const auto language = arguments.find("language");
      if (text == arguments.end() || !text->is_string() || language == arguments.end() ||
          !language->is_string())
        return toolError("check_snippet takes a string text and a string language");
      return checkSnippet(*text, *language);
    }
    if (name == "file_duplicates") {
      const auto path = arguments.find("path");
      if (path == arguments.end() || !path->is_string())
        return toolError("file_duplicates takes a string path");
      return fileDuplicates(*path);
    }
    if (name == "summary")
      return summary();
    throw jsonrpc::Error(jsonrpc::kInvalidParams, "unknown tool: " + name);
  }

  json checkSnippet(const std::string& text, const std::string& language) {
    std::vector<WorkspaceGroup> groups;
    std::string error;
    if (!workspace_->query(text, language, groups, error))
      return toolError(error);
    json matches = json::array();
    for (const WorkspaceGroup& g : groups) {
      // The first place of each group is taken as the snippet's own range, and the rest as the
      // copies found in the workspace.
      const WorkspacePlace& mine = g.places.front();
      json places = json::array();
      for (size_t i = 1; i < g.places.size(); ++i) {
        json place = placeJson(g.places[i]);
        // Each copy quotes its lines from the workspace's text of that file, at most
        // kMaxQuotedLines of them.
        place["lines"] = linesOf(workspace_->textOf(g.places[i].path), g.places[i].startLine,
                                 g.places[i].endLine);
        places.push_back(place);
      }
      matches.push_back({{"snippetStartLine", mine.startLine},
                         {"snippetEndLine", mine.endLine},
                         {"lines", g.lines},
                         {"places", places}});
    }
    return toolResult({{"found", !matches.empty()}, {"matches", matches}});
  }

  json fileDuplicates(const std::string& given) {
    // An absolute path is only normalised. A relative one is appended to the first root and then
    // normalised by workspacePath.
    const std::string path = given.starts_with("/") || workspace_->roots().empty()
                                 ? workspacePath(given)
                                 : workspacePath(workspace_->roots().front() + given);
    // A path that does not normalise, or that lies outside the workspace, is reported as a tool
    // error rather than a JSON-RPC error.
    if (path.empty() || !workspace_->contains(path))
      return toolError("\"" + given + "\" is not a file of the workspace");
    std::vector<WorkspaceGroup> groups;
    std::string error;
    if (!workspace_->groupsOf(path, groups, error))
      return toolError(error);
    json out = json::array();
    for (const WorkspaceGroup& g : groups)
      out.push_back(groupJson(g));
    return toolResult({{"path", path}, {"groups", out}});
  }

  json summary() {
    WorkspaceSummary s;
    std::string error;
    // Asks for the kLargestGroups largest groups along with the workspace totals.
    if (!workspace_->summary(kLargestGroups, s, error))
      return toolError(error);
    json largest = json::array();
    for (const WorkspaceGroup& g : s.largest)
      largest.push_back(groupJson(g));
    return toolResult({{"folders", s.roots},
                       {"files", s.files},
                       {"lines", s.lines},
                       {"groups", s.groups},
                       {"duplicatedLines", s.duplicatedLines},
                       {"largestGroups", largest}});
  }

  jsonrpc::Connection connection_;
  std::unique_ptr<Workspace> workspace_;
};

}  // namespace

int runMcpServer(const Settings& settings, int in, int out) {
  McpServer server(settings, in, out);
  return server.run();
}

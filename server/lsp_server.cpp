/*
 * Serves the language server protocol over Content-Length framed JSON-RPC. The connection hands
 * each message to request or notification, and these keep a Workspace that initialize builds from
 * the client's folders. Before initialize, every request but initialize fails and notifications
 * other than exit are dropped; after shutdown, every request fails and only exit counts. Document
 * notifications push buffer texts into the workspace, then republish diagnostics for every open or
 * previously marked file. Code actions and executeCommand turn a duplicated range into a jump to
 * another copy, and pathOfFileUri and fileUriOf convert between URIs and paths at each boundary.
 */
#include "server/lsp_server.h"

#include <map>
#include <set>
#include <vector>

#include "server/json_rpc.h"
#include "server/workspace.h"
#include "version.h"

using nlohmann::json;

namespace {

constexpr const char* kGoToOtherCopy = "fragmatch.goToOtherCopy";

// Gives the value of one hex digit in either case, or -1 so that the URI decoder can leave a
// malformed escape as literal text.
int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A range covering whole source lines: the protocol counts lines from 0, and a range that ends
// at the start of the next line takes in the last line without knowing its length.
json lineRange(int32_t startLine, int32_t endLine) {
  return {{"start", {{"line", startLine - 1}, {"character", 0}}},
          {"end", {{"line", endLine}, {"character", 0}}}};
}

json location(const WorkspacePlace& place) {
  return {{"uri", fileUriOf(place.path)}, {"range", lineRange(place.startLine, place.endLine)}};
}

class LspServer {
 public:
  // settings_ is kept as a reference, so `settings` must outlive the server.
  LspServer(const Settings& settings, int in, int out)
      : settings_(settings), connection_(jsonrpc::Framing::kContentLength, in, out) {}

  int run() {
    jsonrpc::Handlers handlers;
    handlers.onRequest = [this](const std::string& m, const json& p) { return request(m, p); };
    handlers.onNotification = [this](const std::string& m, const json& p) { notification(m, p); };
    // The loop stops once exit has been received. The status is 0 only when a shutdown request
    // came before that exit.
    connection_.run(handlers, [this] { return exitReceived_; });
    return shutdownReceived_ && exitReceived_ ? 0 : 1;
  }

 private:
  json request(const std::string& method, const json& params) {
    // This check comes first, so after shutdown even initialize is refused with invalid request.
    if (shutdownReceived_)
      throw jsonrpc::Error(jsonrpc::kInvalidRequest, "the server is shutting down");
    if (method == "initialize")
      return initialize(params);
    if (!workspace_)
      throw jsonrpc::Error(jsonrpc::kServerNotInitialized, "initialize first");
    // shutdown only sets the flag; messages keep being read until exit.
    if (method == "shutdown") {
      shutdownReceived_ = true;
      return nullptr;
    }
    if (method == "textDocument/codeAction")
      return codeActions(params);
    if (method == "workspace/executeCommand")
      return executeCommand(params);
    throw jsonrpc::Error(jsonrpc::kMethodNotFound, "method not found: " + method);
  }

  void notification(const std::string& method, const json& params) {
    // exit is handled ahead of the initialize and shutdown checks, because it is what ends the
    // loop.
    if (method == "exit") {
      exitReceived_ = true;
      return;
    }
    // Before initialize, and after shutdown, notifications other than exit are dropped.
    if (!workspace_ || shutdownReceived_)
      return;
    // Files changed by other programs (a checkout, a generator) change the copies too; a client
    // watches them only when asked.
    if (method == "initialized" && watchFiles_) {
      connection_.sendRequest(
          "client/registerCapability",
          {{"registrations",
            {{{"id", "fragmatch-watched-files"},
              {"method", "workspace/didChangeWatchedFiles"},
              {"registerOptions", {{"watchers", {{{"globPattern", "**/*"}}}}}}}}}});
      return;
    }
    if (method == "textDocument/didOpen") {
      const json& doc = params.at("textDocument");
      // documentPath is empty for a non-file URI or a file outside the workspace, so such a
      // document is ignored and never enters open_.
      const std::string path = documentPath(doc);
      if (path.empty())
        return;
      // The file joins open_ before publishAll, so that it is among the targets.
      open_.insert(path);
      workspace_->update(path, doc.at("text").get<std::string>());
      publishAll();
    } else if (method == "textDocument/didChange") {
      const std::string path = documentPath(params.at("textDocument"));
      const json& changes = params.at("contentChanges");
      // The server asks for whole texts; a change with a range is not one it can apply.
      if (path.empty() || !changes.is_array() || changes.empty() ||
          changes.back().contains("range"))
        return;
      // Only the last change is applied: with full sync (change 1 in initialize), each change
      // carries the whole text.
      workspace_->update(path, changes.back().at("text").get<std::string>());
      publishAll();
    } else if (method == "textDocument/didSave") {
      const std::string path = documentPath(params.at("textDocument"));
      if (path.empty())
        return;
      // initialize asks clients not to include the text, so normally the buffer from the last
      // change stands; a text sent anyway replaces it.
      if (params.contains("text"))
        workspace_->update(path, params["text"].get<std::string>());
      publishAll();
    } else if (method == "textDocument/didClose") {
      const std::string path = documentPath(params.at("textDocument"));
      if (path.empty())
        return;
      // Leaving open_ first means publish looks up no groups for this file. If it had marks, it is
      // sent an empty list and leaves published_; if it had none, nothing is sent. revert makes
      // the disk's text count again.
      open_.erase(path);
      workspace_->revert(path);
      publishAll();
    } else if (method == "workspace/didChangeWatchedFiles") {
      // Each change is checked on its own. Non-file URIs and files outside the workspace are
      // skipped.
      for (const json& change : params.at("changes")) {
        const std::string path = pathOfFileUri(change.at("uri").get<std::string>());
        if (path.empty() || !workspace_->contains(path))
          continue;
        // An open file keeps its buffer whatever happens on disk. 3 is Deleted; Created and
        // Changed make the disk's bytes count anew.
        if (open_.contains(path))
          continue;
        if (change.at("type").get<int>() == 3)
          workspace_->remove(path);
        else
          workspace_->revert(path);
      }
      // One publish after the whole batch, not one per changed file.
      publishAll();
    }
  }

  json initialize(const json& params) {
    if (workspace_)
      throw jsonrpc::Error(jsonrpc::kInvalidRequest, "initialize was already received");
    std::vector<std::string> roots;
    // Roots are chosen in order: workspaceFolders, then rootUri, then rootPath, then the settings'
    // search paths, then the current directory. A client that sends only rootUri gets that one
    // path.
    if (const auto folders = params.find("workspaceFolders");
        folders != params.end() && folders->is_array()) {
      for (const json& folder : *folders)
        roots.push_back(pathOfFileUri(folder.at("uri").get<std::string>()));
    }
    if (roots.empty()) {
      if (const auto root = params.find("rootUri"); root != params.end() && root->is_string())
        roots.push_back(pathOfFileUri(root->get<std::string>()));
      else if (const auto path = params.find("rootPath"); path != params.end() && path->is_string())
        roots.push_back(path->get<std::string>());
    }
    if (roots.empty())
      roots = settings_.searchPaths;
    if (roots.empty())
      roots.push_back(".");
    workspace_ = std::make_unique<Workspace>(settings_, roots);
    const json* capabilities = params.contains("capabilities") ? &params["capabilities"] : nullptr;
    // This is true only for an object of capabilities that contains
    // workspace.didChangeWatchedFiles.dynamicRegistration set to true. value with a json_pointer
    // falls back to false when the path is absent.
    watchFiles_ =
        capabilities != nullptr && capabilities->is_object() &&
        capabilities->value(
            json::json_pointer("/workspace/didChangeWatchedFiles/dynamicRegistration"), false);
    // The first search runs now, so that the first file opened is answered at once.
    WorkspaceSummary summary;
    std::string error;
    // The result and error are not used here; the 0 asks for no largest groups.
    workspace_->summary(0, summary, error);
    // change 1 is full sync, which the didChange branch relies on. includeText false keeps save
    // notifications small.
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync",
               {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
              {"codeActionProvider", true},
              {"executeCommandProvider", {{"commands", {kGoToOtherCopy}}}}}},
            {"serverInfo", {{"name", "fragmatch"}, {"version", FMAT_VERSION}}}};
  }

  // The path of a text document inside the workspace, or empty.
  std::string documentPath(const json& doc) const {
    const std::string path = pathOfFileUri(doc.at("uri").get<std::string>());
    return workspace_->contains(path) ? path : std::string();
  }

  // Every open file's diagnostics, since an edit of one file can make or break copies in others.
  void publishAll() {
    // The targets are the open files plus every file last sent marks. For example, with open_ {a}
    // and published_ {a, b}, both are published: b is closed, gets an empty list and leaves
    // published_.
    std::set<std::string> targets = open_;
    targets.insert(published_.begin(), published_.end());
    for (const std::string& path : targets)
      publish(path);
  }

  void publish(const std::string& path) {
    json diagnostics = json::array();
    std::vector<WorkspaceGroup> groups;
    std::string error;
    // Groups are looked up only for open files. A failure is logged with type 1 (Error), and the
    // file then gets an empty list.
    if (open_.contains(path) && !workspace_->groupsOf(path, groups, error)) {
      connection_.send(json({{"jsonrpc", "2.0"},
                             {"method", "window/logMessage"},
                             {"params", {{"type", 1}, {"message", "fragmatch: " + error}}}})
                           .dump());
    }
    for (const WorkspaceGroup& group : groups) {
      // A group may have several places in this path. Each gets its own diagnostic, which lists
      // every other place of the group, including others in the same file.
      for (size_t i = 0; i < group.places.size(); ++i) {
        if (group.places[i].path != path)
          continue;
        json related = json::array();
        for (size_t j = 0; j < group.places.size(); ++j) {
          if (j != i)
            related.push_back({{"location", location(group.places[j])}, {"message", "other copy"}});
        }
        const size_t others = group.places.size() - 1;
        diagnostics.push_back(
            {{"range", lineRange(group.places[i].startLine, group.places[i].endLine)},
             {"severity", 3},
             {"source", "fragmatch"},
             {"code", group.kind},
             {"message", std::to_string(group.places[i].endLine - group.places[i].startLine + 1) +
                             " lines duplicated in " + std::to_string(others) +
                             (others == 1 ? " other place" : " other places")},
             {"relatedInformation", related}});
      }
    }
    // A closed file that was never marked needs nothing sent. An open file with no marks is still
    // sent an empty list, so the editor drops any old ones.
    if (diagnostics.empty() && !published_.contains(path) && !open_.contains(path))
      return;
    if (diagnostics.empty())
      published_.erase(path);
    else
      published_.insert(path);
    // The replace handler substitutes invalid UTF-8 in paths or messages, so dump does not throw.
    connection_.send(json({{"jsonrpc", "2.0"},
                           {"method", "textDocument/publishDiagnostics"},
                           {"params", {{"uri", fileUriOf(path)}, {"diagnostics", diagnostics}}}})
                         .dump(-1, ' ', false, json::error_handler_t::replace));
  }

  // One action per other place of each group whose range meets the range asked about.
  json codeActions(const json& params) {
    const std::string path = documentPath(params.at("textDocument"));
    if (path.empty())
      throw jsonrpc::Error(jsonrpc::kInvalidParams, "the document is not in the workspace");
    const int32_t first = params.at("range").at("start").at("line").get<int32_t>() + 1;
    const int32_t last = params.at("range").at("end").at("line").get<int32_t>() + 1;
    std::vector<WorkspaceGroup> groups;
    std::string error;
    if (!workspace_->groupsOf(path, groups, error))
      throw jsonrpc::Error(jsonrpc::kInternalError, error);
    json actions = json::array();
    for (const WorkspaceGroup& group : groups) {
      for (const WorkspacePlace& mine : group.places) {
        // A place overlaps the asked range unless it ends before `first` or starts after `last`.
        if (mine.path != path || mine.endLine < first || mine.startLine > last)
          continue;
        for (const WorkspacePlace& other : group.places) {
          // Comparing addresses skips only this one place, so a second place of the same group in
          // the same file still gets an action.
          if (&other == &mine)
            continue;
          // The title shows the other copy's start line counted from 1.
          const std::string title =
              "Go to other copy: " + other.path + ":" + std::to_string(other.startLine);
          actions.push_back({{"title", title},
                             {"kind", "quickfix"},
                             {"command",
                              {{"title", title},
                               {"command", kGoToOtherCopy},
                               {"arguments", {location(other)}}}}});
        }
      }
    }
    return actions;
  }

  // Shows the place in the editor and answers with it, for a client that shows it itself.
  json executeCommand(const json& params) {
    // A command that is not a string makes get throw a json error, which the client receives as
    // invalid params (-32602).
    if (params.at("command").get<std::string>() != kGoToOtherCopy)
      throw jsonrpc::Error(jsonrpc::kInvalidParams, "unknown command");
    const json& arguments = params.at("arguments");
    if (!arguments.is_array() || arguments.empty())
      throw jsonrpc::Error(jsonrpc::kInvalidParams, "the command takes a location");
    const json& place = arguments[0];
    const std::string path = pathOfFileUri(place.at("uri").get<std::string>());
    if (!workspace_->contains(path))
      throw jsonrpc::Error(jsonrpc::kInvalidParams, "the location is not in the workspace");
    // The show request goes out before the answer. Returning the location lets a client that
    // ignores showDocument jump there itself.
    connection_.sendRequest(
        "window/showDocument",
        {{"uri", place.at("uri")}, {"takeFocus", true}, {"selection", place.at("range")}});
    return place;
  }

  const Settings& settings_;
  jsonrpc::Connection connection_;
  std::unique_ptr<Workspace> workspace_;
  // Paths of workspace documents now open in the editor; for these, the workspace holds the
  // editor's buffer.
  std::set<std::string> open_;
  // Files that were last sent diagnostics, so that they are cleared when their copies go.
  std::set<std::string> published_;
  bool shutdownReceived_ = false;
  bool exitReceived_ = false;
  // The client can watch files for the server when asked after initialize.
  bool watchFiles_ = false;
};

}  // namespace

std::string pathOfFileUri(const std::string& uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() <= kScheme.size() || !std::equal(kScheme.begin(), kScheme.end(), uri.begin()))
    return {};
  std::string encoded = uri.substr(kScheme.size());
  // An authority other than the local host names another machine.
  const size_t slash = encoded.find('/');
  const std::string host = encoded.substr(0, slash);
  if (slash == std::string::npos || (!host.empty() && host != "localhost"))
    return {};
  // The slash is kept, so the decoded path always starts with '/'.
  encoded.erase(0, slash);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    // An escape needs two hex digits after the '%'. A '%' with fewer, or with non-hex digits, is
    // copied as it stands.
    if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
        hexValue(encoded[i + 2]) >= 0) {
      // Example: "%20" gives 2 * 16 + 0 = 32, a space, and "%C3%BC" gives the two bytes 0xC3 0xBC
      // one at a time.
      path += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
      i += 2;
    } else if (encoded[i] == '?' || encoded[i] == '#') {
      break;
    } else {
      path += encoded[i];
    }
  }
  return workspacePath(path);
}

std::string fileUriOf(const std::string& path) {
  // Letters, digits and "/-._~" are kept as they are. Every other byte, including each byte of a
  // multibyte UTF-8 character, becomes '%' and two uppercase hex digits: a space gives "%20" and
  // '%' gives "%25".
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    // Using unsigned char makes bytes above 127 give high digits 8..F rather than a negative shift
    // result.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
        std::string_view("/-._~").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}

int runLspServer(const Settings& settings, int in, int out) {
  LspServer server(settings, in, out);
  return server.run();
}

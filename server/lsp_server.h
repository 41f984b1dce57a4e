// fmat --lsp: a language server (protocol 3.17) that marks duplicated code in the editor.
//
// On initialize it searches the workspace folders; each open file then gets one diagnostic per
// duplicated range, with the other places as related information, refreshed as the file is
// edited, saved, closed or changed on disk. A code action jumps to another copy.
#pragma once

#include <string>

#include "config/settings.h"

// The path of a file: URI, or empty when `uri` names no local file.
std::string pathOfFileUri(const std::string& uri);
// The file: URI of a full path.
std::string fileUriOf(const std::string& path);

// Serves one client on `in` and `out` until it sends exit or closes its side. Returns the exit
// status: 0 after a shutdown request, 1 otherwise.
int runLspServer(const Settings& settings, int in, int out);

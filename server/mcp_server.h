// fmat --mcp: a Model Context Protocol server through which a coding agent asks whether code
// already exists in the workspace before it writes it.
//
// Stdio transport (one JSON-RPC message a line), protocol revision 2025-06-18, three read-only
// tools: check_snippet, file_duplicates and summary.
#pragma once

#include "config/settings.h"

// The protocol revision the server speaks.
inline constexpr const char* kMcpProtocolVersion = "2025-06-18";

// Serves one client on `in` and `out` over the workspace of `settings`' search paths (the current
// folder when there are none) until the client closes its side. Returns the exit status, 0.
int runMcpServer(const Settings& settings, int in, int out);

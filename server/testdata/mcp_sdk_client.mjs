// The official MCP TypeScript SDK's client against fmat --mcp: lists the tools, calls each and
// prints what it got as one JSON document.
// Usage: NODE_PATH=<node_modules> node mcp_sdk_client.mjs FMAT WORKSPACE
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [fmat, workspace] = process.argv.slice(2);
const modules = process.env.FMAT_MCP_SDK;
const load = (name) => import(pathToFileURL(createRequire(path.join(modules, 'x')).resolve(name)));
const { Client } = await load('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await load('@modelcontextprotocol/sdk/client/stdio.js');

const client = new Client({ name: 'fmat-test', version: '1.0.0' });
await client.connect(new StdioClientTransport({ command: fmat, args: ['--mcp', workspace] }));
const tools = await client.listTools();
const snippet = await client.callTool({
  name: 'check_snippet',
  arguments: { text: process.env.FMAT_SNIPPET, language: 'c++' },
});
const file = await client.callTool({ name: 'file_duplicates', arguments: { path: 'a.cpp' } });
const outside = await client.callTool({ name: 'file_duplicates', arguments: { path: '/etc/passwd' } });
const summary = await client.callTool({ name: 'summary', arguments: {} });
console.log(JSON.stringify({
  server: client.getServerVersion().name,
  tools: tools.tools.map((t) => t.name).sort(),
  snippetMatches: snippet.structuredContent.matches.length,
  fileGroups: file.structuredContent.groups.length,
  outsideIsError: outside.isError === true,
  groups: summary.structuredContent.groups,
}));
await client.close();

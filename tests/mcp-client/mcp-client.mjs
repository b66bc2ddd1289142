// Connects the official MCP TypeScript SDK client to `quorvel-cli mcp` over
// standard input and output. The SDK checks every answer against its own
// protocol schemas, and tool results against each tool's output schema.
//
// usage: node mcp-client.mjs PATH_TO_QUORVEL_CLI

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node mcp-client.mjs PATH_TO_QUORVEL_CLI');
  process.exit(2);
}

let sdk;
try {
  sdk = {
    ...(await import('@modelcontextprotocol/sdk/client/index.js')),
    ...(await import('@modelcontextprotocol/sdk/client/stdio.js')),
  };
} catch (error) {
  // CI always installs the lock file first; a developer tree may not have.
  console.error(`the MCP SDK is not installed (run 'npm ci' in tests/mcp-client): ${error.message}`);
  process.exit(process.env.CI === 'true' ? 1 : 77);
}

const expectedTools = [
  ['scan_single', 'read'],
  ['scan_compare', 'read'],
  ['session_inspect', 'read'],
  ['report_export', 'write'],
  ['plan_script', 'write'],
  ['session_delete', 'destructive'],
];

const work = mkdtempSync(join(tmpdir(), 'quorvel-mcp-'));
const transport = new sdk.StdioClientTransport({ command: binary, args: ['mcp'], stderr: 'pipe', cwd: work });
const client = new sdk.Client({ name: 'quorvel-sdk-test', version: '1.0.0' });

try {
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: 'quorvel', version: '2.0.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), expectedTools.map(([name]) => name));
  for (const [index, [name, risk]] of expectedTools.entries()) {
    const tool = tools[index];
    assert.equal(tool.inputSchema.type, 'object', name);
    assert.equal(tool.inputSchema.additionalProperties, false, name);
    assert.equal(tool.outputSchema.type, 'object', name);
    assert.deepEqual(tool.annotations, {
      readOnlyHint: risk === 'read',
      destructiveHint: risk === 'destructive',
      idempotentHint: risk === 'read',
      openWorldHint: false,
    }, name);
  }

  // A read tool whose arguments fail validation: a tool error, not a protocol error.
  const failed = await client.callTool({ name: 'session_inspect', arguments: { category: 'diverged' } });
  assert.equal(failed.isError, true);
  assert.equal(failed.structuredContent, undefined);
  assert.equal(failed.content.length, 1);
  assert.equal(failed.content[0].type, 'text');
  assert.deepEqual(JSON.parse(failed.content[0].text), {
    error: {
      code: 'INVALID_ARGUMENTS',
      message: "Missing required argument 'session_path'.",
      hint: "Run 'quorvel-cli agent schema session_inspect' to inspect required arguments.",
    },
  });

  // The destructive tool refuses without confirmation.
  const refused = await client.callTool({ name: 'session_delete', arguments: { session_path: join(work, 'x.qvsession') } });
  assert.equal(refused.isError, true);
  assert.equal(JSON.parse(refused.content[0].text).error.code, 'CONFIRMATION_REQUIRED');

  console.log('mcp sdk client: 1 passed, 0 failed');
} finally {
  await client.close();
  rmSync(work, { recursive: true, force: true });
}

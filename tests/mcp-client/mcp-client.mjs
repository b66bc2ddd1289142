// Connects the official MCP TypeScript SDK client to `quorvel-cli mcp` over
// standard input and output. The SDK checks every answer against its own
// protocol schemas, and tool results against each tool's output schema.
//
// usage: node mcp-client.mjs PATH_TO_QUORVEL_CLI

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync, existsSync } from 'node:fs';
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
let stderrText = '';
transport.stderr?.on('data', (chunk) => { stderrText += chunk.toString(); });

// A sparse file of `size` bytes, parents included.
function makeFile(path, size) {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, '');
  truncateSync(path, size);
}

// Progress lines travel on standard error, a pipe of their own, so they may
// arrive a little after the tool result that followed them.
async function stderrIncludes(text) {
  for (let waited = 0; !stderrText.includes(text) && waited < 10000; waited += 20)
    await new Promise((resolve) => setTimeout(resolve, 20));
  return stderrText.includes(text);
}

// Calls a tool that must succeed and returns its result object.
async function callOk(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name}: ${result.content?.[0]?.text}`);
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent, name);
  return result.structuredContent;
}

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

  // The commands end to end over MCP. Photos are copies on both sides, B's docs
  // hold one file more, and A holds two copies of one folder inside itself.
  const a = join(work, 'A');
  const b = join(work, 'B');
  for (const side of [a, b]) {
    makeFile(join(side, 'photos', 'p1.jpg'), 1100);
    makeFile(join(side, 'photos', 'p2.jpg'), 1200);
    makeFile(join(side, 'docs', 'd1.txt'), 2100);
    makeFile(join(side, 'docs', 'd2.txt'), 2200);
  }
  makeFile(join(b, 'docs', 'd3.txt'), 2300);
  for (const copy of ['dupe1', 'dupe2']) {
    makeFile(join(a, copy, 'q1.bin'), 1500);
    makeFile(join(a, copy, 'q2.bin'), 1600);
  }

  const single = await callOk('scan_single', { path: 'A' });
  assert.equal(single.mode, 'singleVolume');
  assert.equal(single.path, a);
  assert.equal(single.total_matches, 1);
  assert.equal(single.next_cursor, null);
  assert.equal(single.matches[0].scope, 'internalA');
  assert.deepEqual([single.matches[0].folder_a_path, single.matches[0].folder_b_path].sort(),
    [join(a, 'dupe1'), join(a, 'dupe2')]);
  assert.ok(await stderrIncludes(`Scanning ${a}\n`), stderrText);

  const cross = await callOk('scan_compare', { path_a: a, path_b: b });
  assert.equal(cross.same_physical_volume, true);
  assert.equal(cross.used_parallel_scan, false);
  assert.deepEqual(cross.matches.map((m) => [m.category, m.folder_a_path, m.folder_b_path]), [
    ['exactDuplicate', join(a, 'photos'), join(b, 'photos')],
    ['sourceBIsSuperset', join(a, 'docs'), join(b, 'docs')],
  ]);
  assert.equal(cross.summary.reclaimable_bytes, 2300 + 4300);
  assert.ok(await stderrIncludes('Scanning A then B sequentially (same physical volume)\n'), stderrText);
  const comprehensive = await callOk('scan_compare', { path_a: a, path_b: b, include_intra_volume: true });
  assert.equal(comprehensive.total_matches, 3);
  assert.equal(comprehensive.summary.internal_a_matches, 1);

  const missing = await client.callTool({ name: 'scan_compare', arguments: { path_a: 'nowhere', path_b: b } });
  assert.equal(missing.isError, true);
  assert.deepEqual(JSON.parse(missing.content[0].text).error, {
    code: 'PATH_NOT_FOUND',
    message: `Source A directory not found: ${join(work, 'nowhere')}`,
    hint: "Verify 'path_a' exists and is a directory.",
  });

  // A session file as the desktop program stores it: two exact duplicates,
  // one diverged match, and one synchronisation staged.
  const folder = (path, size) => ({ path, name: path.split('/').pop(), totalByteSize: size, totalFilesCount: 2 });
  const ids = ['11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222',
    '33333333-3333-4333-8333-333333333333'];
  const sessionPath = join(work, 'run.qvsession');
  writeFileSync(sessionPath, JSON.stringify({
    version: 1,
    createdAt: '2026-01-02T03:04:05Z',
    mode: 'dualVolume',
    folderAPath: '/backups/A',
    folderBPath: '/backups/B',
    matches: [
      { id: ids[0], category: 'exactDuplicate', scope: 'crossVolume', folderA: folder('/backups/A/x', 5000), folderB: folder('/backups/B/x', 5000) },
      { id: ids[1], category: 'exactDuplicate', scope: 'crossVolume', folderA: folder('/backups/A/y', 7000), folderB: folder('/backups/B/y', 7000) },
      { id: ids[2], category: 'diverged', scope: 'crossVolume', folderA: folder('/backups/A/z', 9000), folderB: folder('/backups/B/z', 9100) },
    ],
    plannedActions: { [ids[1]]: 'syncAtoB' },
  }));
  const sessionBytes = readFileSync(sessionPath);

  const inspected = await callOk('session_inspect', { session_path: 'run.qvsession', category: 'exactDuplicate' });
  assert.equal(inspected.session_path, sessionPath);
  assert.equal(inspected.created_at, '2026-01-02T03:04:05Z');
  assert.equal(inspected.planned_actions_count, 1);
  assert.deepEqual(inspected.matches.map((m) => m.id), [ids[0], ids[1]]);
  assert.equal(inspected.summary.exact_duplicates, 0); // no stored summary

  const reportPath = join(work, 'out', 'nested', 'report.md');
  const reportDry = await callOk('report_export', { session_path: sessionPath, output_path: reportPath, dry_run: true });
  assert.equal(reportDry.bytes_written, 0);
  assert.equal(existsSync(join(work, 'out')), false);
  const report = await callOk('report_export', { session_path: sessionPath, output_path: reportPath });
  assert.equal(report.matches_count, 3);
  assert.equal(report.bytes_written, reportDry.would_write_bytes);
  assert.equal(statSync(reportPath).size, report.bytes_written);

  const scriptPath = join(work, 'out', 'cleanup.sh');
  const plan = await callOk('plan_script', { session_path: sessionPath, output_path: scriptPath, auto_decide_duplicates: 'keep_b' });
  assert.equal(plan.format, 'bash_rsync');
  assert.equal(plan.staged_deletions, 1);
  assert.equal(plan.staged_syncs, 1);
  assert.equal(plan.reclaimable_bytes, 5000);
  assert.equal(statSync(scriptPath).size, plan.bytes_written);
  assert.ok(readFileSync(scriptPath, 'utf8').includes('rm -rf "/backups/A/x"'));

  const overwrite = await client.callTool({ name: 'report_export', arguments: { session_path: sessionPath, output_path: sessionPath } });
  assert.equal(overwrite.isError, true);
  assert.equal(JSON.parse(overwrite.content[0].text).error.code, 'UNSAFE_TARGET');
  assert.deepEqual(readFileSync(sessionPath), sessionBytes);

  const preview = await callOk('session_delete', { session_path: sessionPath, dry_run: true });
  assert.equal(preview.would_delete, true);
  assert.equal(preview.would_free_bytes, sessionBytes.length);
  assert.equal(existsSync(sessionPath), true);
  const deleted = await callOk('session_delete', { session_path: sessionPath, yes: true });
  assert.equal(deleted.deleted, true);
  assert.equal(deleted.freed_bytes, sessionBytes.length);
  assert.equal(existsSync(sessionPath), false);

  console.log('mcp sdk client: 1 passed, 0 failed');
} finally {
  await client.close();
  rmSync(work, { recursive: true, force: true });
}

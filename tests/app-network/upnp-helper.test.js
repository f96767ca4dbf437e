'use strict';
// The JScript helper runs here in Node's vm with stand-ins for the script host
// (WScript) and for the HNetCfg.NATUPnP object, whose behaviour follows the
// Windows API: Item() fails for a missing entry, Add() fails on a port held
// for another internal client.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const FILE = path.join(__dirname, '../../src/payload/app/upnp-helper.js');
const SOURCE = fs.readFileSync(FILE, 'latin1');
const TAG = 'Wrenbarrow 3f2a9c';

function router(entries = {}, { broken } = {}) {
  const table = new Map();
  const entry = (port, client, description) => ({
    ExternalPort: port, InternalClient: client, Description: description, ExternalIPAddress: '203.0.113.44', Enabled: true,
    Enable(on) { this.Enabled = on; },
  });
  for (const [port, [client, description]] of Object.entries(entries)) table.set(Number(port), entry(Number(port), client, description));
  return {
    table,
    Item(port, protocol) {
      const e = protocol === 'TCP' && table.get(port);
      if (!e) throw new Error('The system cannot find the file specified.');
      return e;
    },
    Add(port, protocol, internalPort, client, enabled, description) {
      if (broken === 'add') throw new Error('Catastrophic failure');
      const e = table.get(port);
      if (e && e.InternalClient !== client) throw new Error('conflict');
      const n = entry(port, client, description);
      n.InternalPort = internalPort;
      n.Enabled = enabled;
      table.set(port, n);
      return n;
    },
    Remove(port, protocol) {
      if (broken === 'remove') throw new Error('Catastrophic failure');
      if (!table.delete(port)) throw new Error('The system cannot find the file specified.');
    },
  };
}

function run(args, maps, { noCom = false } = {}) {
  const out = [];
  const err = [];
  let exitCode = 0;
  const QUIT = Symbol('quit');
  const argList = { length: args.length, Item: (i) => args[i], Count: () => args.length };
  const WScript = {
    Arguments: argList,
    StdOut: { WriteLine: (s) => out.push(String(s)) },
    StdErr: { WriteLine: (s) => err.push(String(s)) },
    Quit: (code) => { exitCode = code; throw QUIT; },
  };
  function ActiveXObject(progId) {
    if (noCom || progId !== 'HNetCfg.NATUPnP') throw new Error('Automation server can\'t create object');
    return { StaticPortMappingCollection: maps };
  }
  try {
    vm.runInNewContext(SOURCE, { WScript, ActiveXObject });
  } catch (e) {
    if (e !== QUIT) throw e;
  }
  return { out: out.join('\n'), err: err.join('\n'), exitCode };
}

const PC = '192.168.0.10';
const OTHER = ['192.168.0.77', 'Other Game Host'];

test('modes against the router\'s mapping table', () => {
  // [mode, table before, stdout, stderr, exit code, table after (port 25565) or undefined for none]
  const cases = [
    ['probe', {}, 'FREE', '', 0, undefined],
    ['probe', { 25565: [PC, TAG] }, 'OURS 203.0.113.44', '', 0, [PC, TAG]],
    ['probe', { 25565: OTHER }, 'TAKEN', '', 0, OTHER],
    ['add', {}, 'ADDED 203.0.113.44', '', 0, [PC, TAG]],
    ['add', { 25565: [PC, TAG] }, 'ADDED 203.0.113.44', '', 0, [PC, TAG]],
    ['add', { 25565: ['192.168.0.9', TAG] }, 'ADDED 203.0.113.44', '', 0, [PC, TAG]],
    ['add', { 25565: OTHER }, '', 'TAKEN', 3, OTHER],
    ['add', { 25565: [PC, 'Wrenbarrow other-server'] }, '', 'TAKEN', 3, [PC, 'Wrenbarrow other-server']],
    ['remove', { 25565: [PC, TAG] }, 'REMOVED', '', 0, undefined],
    ['remove', {}, 'ABSENT', '', 0, undefined],
    ['remove', { 25565: OTHER }, '', 'NOTOURS', 3, OTHER],
  ];
  for (const [mode, before, out, err, exitCode, after] of cases) {
    const maps = router(before);
    const label = `${mode} ${JSON.stringify(before)}`;
    assert.deepEqual(run([mode, '25565', TAG, PC], maps), { out, err, exitCode }, label);
    const e = maps.table.get(25565);
    assert.deepEqual(e && [e.InternalClient, e.Description], after, label);
    if (e && mode === 'add' && exitCode === 0) assert.equal(e.Enabled, true, label);
  }
  // Only the named port is touched.
  const maps = router({ 25565: [PC, TAG], 25566: [PC, TAG] });
  run(['remove', '25565', TAG, PC], maps);
  assert.deepEqual([...maps.table.keys()], [25566]);
});

test('failures are short codes on stderr with their exit codes', () => {
  const cases = [
    [['add', '25565', TAG, PC], router({}, { broken: 'add' }), {}, 'FAILED', 4],
    [['remove', '25565', TAG, PC], router({ 25565: [PC, TAG] }, { broken: 'remove' }), {}, 'FAILED', 4],
    [['probe', '25565', TAG, PC], null, {}, 'NONAT', 2],
    [['probe', '25565', TAG, PC], router(), { noCom: true }, 'NOCOM', 2],
    [[], router(), {}, 'ARGS', 1],
    [['probe', '25565', TAG], router(), {}, 'ARGS', 1],
    [['delete', '25565', TAG, PC], router(), {}, 'ARGS', 1],
    [['add', '0', TAG, PC], router(), {}, 'ARGS', 1],
    [['add', '65536', TAG, PC], router(), {}, 'ARGS', 1],
    [['add', '25565x', TAG, PC], router(), {}, 'ARGS', 1],
    [['add', '25565', '', PC], router(), {}, 'ARGS', 1],
    [['add', '25565', TAG, '192.168.0'], router(), {}, 'ARGS', 1],
    [['add', '25565', TAG, '192.168.0.256'], router(), {}, 'ARGS', 1],
  ];
  for (const [args, maps, opts, code, exitCode] of cases) {
    assert.deepEqual(run(args, maps, opts), { out: '', err: code, exitCode }, JSON.stringify(args));
  }
});

test('the script is plain ASCII in the syntax the script host understands', () => {
  assert.ok(/^[\x09\x0a\x0d\x20-\x7e]*$/.test(SOURCE), 'ASCII only: the script host reads the ANSI code page');
  // JScript 5.8 is ES3: none of these parse there.
  for (const [what, re] of [['let/const', /\b(let|const)\s/], ['arrow', /=>/], ['template', /`/], ['trailing comma', /,\s*[\]}]/]]) {
    assert.ok(!re.test(SOURCE), what);
  }
});

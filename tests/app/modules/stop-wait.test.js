"use strict";

// A stopping server is never cut short while it prints; a quiet one is the user's question.

const test = require("node:test");
const assert = require("node:assert/strict");
const { mainModule } = require("./main-module");

const { waitForStop } = mainModule("servers/stop-wait.js");

const QUIET_MS = 60;

/**
 * A stopping server: prints for `printsMs`, then either exits or hangs quietly.
 * @param {{ printsMs: number, exitsAfterMs?: number }} how
 */
function stoppingServer({ printsMs, exitsAfterMs }) {
  const start = Date.now();
  /** @type {() => void} */ let exit = () => {};
  const exited = new Promise((r) => (exit = () => r(undefined)));
  if (exitsAfterMs !== undefined) setTimeout(exit, exitsAfterMs);
  return {
    exited,
    ended: 0,
    lastOutputAt: () => Math.min(Date.now(), start + printsMs),
    end() {
      this.ended++;
      exit();
    },
  };
}

test("a server that keeps printing longer than the quiet bound is waited for without a question", async () => {
  const server = stoppingServer({ printsMs: QUIET_MS * 5, exitsAfterMs: QUIET_MS * 5 });
  let asked = 0;
  const r = await waitForStop({ ...server, end: () => server.end(), quietMs: QUIET_MS, askToEnd: async () => (asked++, true) });
  assert.equal(r, "stopped");
  assert.equal(asked, 0);
  assert.equal(server.ended, 0);
});

test("a quiet server is ended only when the user says so, asked again after each wait", async () => {
  const server = stoppingServer({ printsMs: 10 });
  const answers = [false, false, true];
  const askedAt = [];
  const t0 = Date.now();
  const r = await waitForStop({
    ...server,
    end: () => server.end(),
    quietMs: QUIET_MS,
    askToEnd: async () => {
      askedAt.push(Date.now() - t0);
      return /** @type {boolean} */ (answers.shift());
    },
  });
  assert.equal(r, "ended");
  assert.equal(server.ended, 1);
  assert.equal(askedAt.length, 3);
  for (let i = 1; i < askedAt.length; i++) assert.ok(askedAt[i] - askedAt[i - 1] >= QUIET_MS - 5, `asked again only after another quiet spell: ${askedAt}`);
});

test("a server that ends while the user is asked closes the question and is not ended", async () => {
  const server = stoppingServer({ printsMs: 0, exitsAfterMs: QUIET_MS * 2 });
  /** @type {AbortSignal | null} */ let question = null;
  const r = await waitForStop({
    ...server,
    end: () => server.end(),
    quietMs: QUIET_MS,
    askToEnd: (signal) => {
      question = signal;
      return new Promise(() => {});
    },
  });
  assert.equal(r, "stopped");
  assert.equal(server.ended, 0);
  assert.equal(/** @type {AbortSignal | null} */ (question)?.aborted, true);
});

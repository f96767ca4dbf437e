'use strict';

// Owns the life of something held on the router that runs out unless renewed at
// half its time (a port mapping or a pinhole): start, renewals, loss and stop.

const { EventEmitter } = require('events');

// `acquire` and `refresh` give the seconds it now holds (0: it never runs out, and
// is only checked again after `checkSeconds`).
function renewing({ acquire, refresh, release, checkSeconds }) {
  const held = new EventEmitter();
  let state = 'idle';
  let timer = null;
  let expiresAt = 0;
  let starting = null;

  function wake(ms) {
    clearTimeout(timer);
    timer = setTimeout(renewSoon, Math.max(500, ms));
    timer.unref();
  }

  function holds(seconds) {
    expiresAt = seconds ? Date.now() + seconds * 1000 : Infinity;
    wake((seconds || checkSeconds) * 500);
  }

  async function renewSoon() {
    try {
      await held.renew();
    } catch (err) {
      if (state !== 'active') return;
      const left = expiresAt - Date.now();
      if (!err.code && !err.taken && left > 2000) { wake(Math.min(left / 2, 10000)); return; }
      state = 'lost';
      held.emit('lost', err);
    }
  }

  held.start = () => {
    if (state !== 'idle') return Promise.reject(new Error('이미 시작한 포트 연결입니다.'));
    state = 'starting';
    starting = acquire().then((r) => {
      state = 'active';
      holds(r.seconds);
      return r.result;
    }, (err) => {
      state = 'idle';
      throw err;
    });
    return starting;
  };

  held.renew = async () => {
    if (state !== 'active') return;
    const seconds = await refresh();
    if (state === 'active') holds(seconds);
  };

  // Never throws: what is left behind still runs out with its lease.
  held.stop = async () => {
    if (starting) await starting.catch(() => {});
    const had = state !== 'idle';
    state = 'stopped';
    clearTimeout(timer);
    if (!had) return { deleted: false };
    try {
      return await release();
    } catch (err) {
      return { deleted: false, error: err.message };
    }
  };

  return held;
}

module.exports = { renewing };

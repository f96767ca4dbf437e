'use strict';

// Owns telling from the epochs a gateway reports whether it restarted.

// Both RFCs: an epoch that fell behind the time we saw pass means the
// gateway restarted and lost its mappings.
function epochWatch() {
  let epoch = null; // { server, at }
  return function noteEpoch(server) {
    const now = Date.now();
    let reset = false;
    if (epoch) {
      const c = (now - epoch.at) / 1000;
      const s = server - epoch.server;
      reset = server + 1 < epoch.server || c + 2 < s - s / 16 || s + 2 < c - c / 16;
    }
    epoch = { server, at: now };
    return reset;
  };
}

module.exports = { epochWatch };

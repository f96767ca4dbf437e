'use strict';

// Owns the check of a port number handed in by the caller.

function checkPort(port, what) {
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(`${what} 번호가 올바르지 않습니다: ${port}`);
}

module.exports = { checkPort };

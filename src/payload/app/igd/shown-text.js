'use strict';

// Owns how text the router supplies is shown to the user: printable and short.

function shown(s) {
  return String(s).replace(/[\u0000-\u001f\u007f]/g, ' ').slice(0, 60);
}

module.exports = { shown };

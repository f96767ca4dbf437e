'use strict';

// Owns running Windows' own programs (route.exe, PowerShell): where they lie, and a hidden run of one.

const path = require('path');
const { execFile } = require('child_process');

function runHidden(file, args) {
  return new Promise((resolve, reject) => {
    execFile(file, args, { windowsHide: true, encoding: 'latin1', timeout: 10000, maxBuffer: 1 << 20 },
      (err, stdout) => (err ? reject(err) : resolve(stdout)));
  });
}

// Full path: a bare name would also be looked up in the working directory.
function systemProgram(...parts) {
  return path.join(process.env.SystemRoot || 'C:\\Windows', 'System32', ...parts);
}

module.exports = { runHidden, systemProgram };

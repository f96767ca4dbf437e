'use strict';

// Owns what only PowerShell tells: the temporary IPv6 addresses and the network's category.

const net = require('net');
const { IPV4, canonicalAddress } = require('./address-text');
const { runHidden, systemProgram } = require('./system-programs');

// The words of a command's output, or none when it cannot run.
async function powerShellWords(script, run) {
  try {
    const out = await run(systemProgram('WindowsPowerShell', 'v1.0', 'powershell.exe'), ['-NoProfile', '-NonInteractive', '-Command', script]);
    return String(out).split(/\s+/).filter(Boolean);
  } catch (_) {
    return [];
  }
}

// Windows' privacy addresses (RFC 8981) are replaced within a day, so they are no
// address to hand out.
async function temporaryIpv6Addresses({ run = runHidden } = {}) {
  const words = await powerShellWords('Get-NetIPAddress -AddressFamily IPv6 -SuffixOrigin Random -ErrorAction SilentlyContinue | ForEach-Object { $_.IPAddress }', run);
  return new Set(words.filter((t) => net.isIPv6(t.replace(/%.*$/, ''))).map(canonicalAddress));
}

// The category Windows gives the network of the adapter that holds this IPv4
// address: "Public", "Private" or "DomainAuthenticated" (names that Windows does
// not translate), or "" when it cannot tell. Only the default route's adapter
// says where friends come in: a virtual or VPN adapter's profile does not.
async function networkCategory(interfaceAddress, { run = runHidden } = {}) {
  // Goes into the script: nothing but a plain address may.
  if (!IPV4.test(interfaceAddress) || !net.isIPv4(interfaceAddress)) return '';
  const words = await powerShellWords(
    `$a = Get-NetIPAddress -IPAddress '${interfaceAddress}' -ErrorAction SilentlyContinue | Select-Object -First 1; `
    + 'if ($a) { Get-NetConnectionProfile -InterfaceIndex $a.InterfaceIndex -ErrorAction SilentlyContinue | ForEach-Object { [string]$_.NetworkCategory } }',
    run,
  );
  return words.find((w) => /^(Public|Private|DomainAuthenticated)$/.test(w)) || '';
}

module.exports = { temporaryIpv6Addresses, networkCategory };

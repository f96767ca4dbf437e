'use strict';

// Owns the UDP exchange with the gateway's port-mapping service: one request at a
// time, sent again with doubling waits, and only the gateway's own answers heard.

const dgram = require('dgram');
const { canonicalAddress } = require('./address-text');
const { NoAnswer } = require('./gateway-errors');

function gatewayChannel({ family, gateway, port, localAddress, socketFactory, retryMs, tries }) {
  const gatewayAddress = canonicalAddress(gateway);
  let socket = null;
  let waiter = null;
  let queue = Promise.resolve();

  const fromGateway = (rinfo) => canonicalAddress(rinfo.address) === gatewayAddress && rinfo.port === port;

  function open() {
    if (socket) return Promise.resolve();
    return new Promise((resolve, reject) => {
      socket = socketFactory ? socketFactory() : dgram.createSocket(family === 4 ? 'udp4' : 'udp6');
      socket.on('message', (msg, rinfo) => {
        // Only the gateway's own service may answer.
        if (fromGateway(rinfo) && waiter) waiter(msg);
      });
      socket.on('error', () => {});
      const connect = () => {
        try {
          socket.connect(port, gateway, (err) => (err ? reject(err) : resolve()));
        } catch (err) { reject(err); }
      };
      if (localAddress) socket.bind(0, localAddress, connect);
      else connect();
    });
  }

  function close() {
    if (socket) { try { socket.close(); } catch (_) { /* already closed */ } }
    socket = null;
  }

  // Resolves with what `accept` makes of the first answer it does not pass over
  // (undefined), or rejects with what it throws, or with NoAnswer after `tries` sends.
  function exchange(request, accept) {
    const run = () => new Promise((resolve, reject) => {
      let attempt = 0;
      let t = null;
      const finish = (fn, v) => { clearTimeout(t); waiter = null; fn(v); };
      waiter = (msg) => {
        let r;
        try { r = accept(msg); } catch (err) { finish(reject, err); return; }
        if (r !== undefined) finish(resolve, r);
      };
      const send = () => {
        if (attempt === tries || !socket) { finish(reject, new NoAnswer('응답 없음')); return; }
        const wait = retryMs * 2 ** attempt;
        attempt += 1;
        socket.send(request, () => {});
        t = setTimeout(send, wait);
      };
      send();
    });
    const p = queue.then(run);
    queue = p.catch(() => {});
    return p;
  }

  return {
    open,
    close,
    exchange,
    fromGateway,
    isOpen: () => socket !== null,
    // The address our requests leave from, which PCP names in each request.
    ownAddress: () => socket.address().address,
  };
}

module.exports = { gatewayChannel };

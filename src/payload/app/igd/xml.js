'use strict';

// Owns reading XML from the router, just enough for device descriptions and SOAP
// answers, and escaping the values we put into ours.

// The largest document read, and the largest HTTP body taken from the router.
const MAX_BODY = 256 * 1024;
const MAX_NODES = 5000;
const MAX_DEPTH = 32;

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function decodeText(s) {
  return s.replace(/&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|lt|gt|amp|quot|apos);/g, (all, e) => {
    if (e[0] !== '#') return ENTITIES[e];
    const cp = e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return cp > 0 && cp <= 0x10ffff ? String.fromCodePoint(cp) : all;
  });
}

function badXml() {
  return new Error('공유기가 보낸 XML을 읽을 수 없습니다.');
}

// No DTDs, so no entity expansion of any kind; bounded size, depth and node count.
function parseXml(text) {
  if (text.length > MAX_BODY) throw badXml();
  const root = { name: '#root', children: [], text: '' };
  const stack = [root];
  let nodes = 0;
  let i = 0;
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    const top = stack[stack.length - 1];
    const chunk = lt < 0 ? text.slice(i) : text.slice(i, lt);
    if (chunk) top.text += decodeText(chunk);
    if (lt < 0) break;
    const skipTo = (open, close) => {
      const end = text.indexOf(close, lt + open.length);
      if (end < 0) throw badXml();
      return end;
    };
    if (text.startsWith('<!--', lt)) { i = skipTo('<!--', '-->') + 3; continue; }
    if (text.startsWith('<![CDATA[', lt)) {
      const end = skipTo('<![CDATA[', ']]>');
      top.text += text.slice(lt + 9, end);
      i = end + 3;
      continue;
    }
    if (text.startsWith('<?', lt)) { i = skipTo('<?', '?>') + 2; continue; }
    if (text.startsWith('<!', lt)) throw badXml(); // DOCTYPE, ENTITY
    let gt = lt + 1;
    let quote = null;
    for (; gt < text.length; gt += 1) {
      const ch = text[gt];
      if (quote) { if (ch === quote) quote = null; } else if (ch === '"' || ch === "'") quote = ch; else if (ch === '>') break;
    }
    if (gt >= text.length) throw badXml();
    const tag = text.slice(lt + 1, gt);
    i = gt + 1;
    const localName = (n) => n.slice(n.indexOf(':') + 1);
    if (tag[0] === '/') {
      const closed = stack.pop();
      if (stack.length === 0 || closed.name !== localName(tag.slice(1).trim())) throw badXml();
      continue;
    }
    const m = /^([A-Za-z_][\w.:-]*)/.exec(tag);
    if (!m) throw badXml();
    const node = { name: localName(m[1]), children: [], text: '' };
    top.children.push(node);
    nodes += 1;
    if (nodes > MAX_NODES || stack.length > MAX_DEPTH) throw badXml();
    if (!tag.endsWith('/')) stack.push(node);
  }
  if (stack.length !== 1) throw badXml();
  return root;
}

function* walk(node) {
  for (const c of node.children) { yield c; yield* walk(c); }
}

function find(node, name) {
  for (const n of walk(node)) if (n.name === name) return n;
  return null;
}

function textOf(node, name) {
  const n = find(node, name);
  return n ? n.text.trim() : null;
}

function escapeXml(s) {
  const named = { '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' };
  return String(s).replace(/[<>&"']/g, (c) => named[c]);
}

module.exports = { MAX_BODY, parseXml, walk, find, textOf, escapeXml };

// Owns the page's element look-ups and the small element builder every page uses.

/** @param {string} id */
export const el = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
/** @param {string} id */
export const inputEl = (id) => /** @type {HTMLInputElement} */ (document.getElementById(id));
/** @param {string} id */
export const selectEl = (id) => /** @type {HTMLSelectElement} */ (document.getElementById(id));
/** @param {string} id */
export const buttonEl = (id) => /** @type {HTMLButtonElement} */ (document.getElementById(id));

/** Addresses, each kept whole on one line; the line may break between them. @param {string[]} list @param {string} [between] */
export function addressList(list, between = ", ") {
  return list.flatMap((a, i) => [i ? between : "", h("span", { class: "addr", text: a })]);
}

/**
 * @param {string} tag @param {Record<string, any>} [props] @param {...(Node | string | null | undefined | false)} children
 * @returns {HTMLElement}
 */
export function h(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (v === undefined || v === null || v === false) continue;
    if (k === "class") node.className = v;
    else if (k === "text") node.textContent = v;
    else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
    else if (k in node) /** @type {any} */ (node)[k] = v;
    else node.setAttribute(k, String(v));
  }
  for (const c of children) if (c !== null && c !== undefined && c !== false) node.append(c);
  return node;
}

// Owns the bridge to the main process that the installed preload puts on the page, and the wording of its failures.

/** @typedef {{ call(action: string, value?: unknown): Promise<any>, onLog(listener: (text: string) => void): void }} Bridge */
export const bridge = /** @type {Bridge} */ (/** @type {any} */ (window).wrenbarrow);

const INVOKE_PREFIX = "Error invoking remote method 'action': Error: ";

/** The runtime wraps handler failures; the user sees only our own words. */
/** @param {unknown} err */
export function messageOf(err) {
  const e = /** @type {any} */ (err);
  const text = e && typeof e.message === "string" ? e.message : String(err);
  return text.startsWith(INVOKE_PREFIX) ? text.slice(INVOKE_PREFIX.length) : text;
}

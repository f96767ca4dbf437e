// Owns how sizes and dates read on every page.

export { formatBytes } from "../shared/size-text.js";

/** @param {string} iso @param {boolean} [seconds] */
export function formatDate(iso, seconds = false) {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleString("ko-KR", { dateStyle: "medium", timeStyle: seconds ? "medium" : "short" });
}

/** @param {number} ms */
export function formatDuration(ms) {
  const minutes = Math.floor(ms / 60000);
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  const parts = [days && `${days}일`, hours && `${hours}시간`, `${minutes % 60}분`].filter(Boolean);
  return parts.join(" ");
}

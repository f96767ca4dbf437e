// Owns how a download under way reads on every page: its stage, the bytes so far and the bar.

import { el } from "./dom.js";
import { formatBytes } from "./format.js";

/**
 * Fills the elements `${prefix}-progress`, `-progress-text` and `-progress-bar`; hides them when there is no job.
 * @param {string} prefix @param {{ stage: string, received: number, total: number } | undefined} job
 */
export function showProgress(prefix, job) {
  el(`${prefix}-progress`).hidden = !job;
  if (!job) return;
  const pct = job.total ? Math.min(100, Math.round((job.received / job.total) * 100)) : 0;
  el(`${prefix}-progress-text`).textContent = job.total ? `${job.stage}: ${formatBytes(job.received)} / ${formatBytes(job.total)} (${pct}%)` : `${job.stage}…`;
  el(`${prefix}-progress-bar`).style.width = `${pct}%`;
}

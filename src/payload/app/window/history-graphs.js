// Owns the status page's graphs of the last day (tick time, memory, players) and the plain words
// on how fast the game runs now.

import uPlot from "uplot";
import { el, h } from "./dom.js";
import { bridge } from "./bridge.js";

// The main process measures once a minute; asking more often shows nothing new.
const RELOAD_MS = 60 * 1000;
const TICK_BUDGET_MS = 50;
// Points further apart than this have a stop between them, which the line must not bridge.
const GAP_MS = 150 * 1000;
const CHART_HEIGHT = 120;

/** @type {{ id: string, at: number } | null} */
let loaded = null;
/** @type {uPlot[]} */
let charts = [];

/** @param {number} ms */
const msText = (ms) => (ms >= 10 ? String(Math.round(ms)) : ms.toFixed(1));

/** The latest tick time in words; the game aims at 20 ticks a second, 50 ms each. @param {(number | null)[]} tickMs @param {number[]} at */
export function tickWords(tickMs, at) {
  const i = tickMs.findLastIndex((v) => v !== null);
  if (i < 0 || Date.now() - at[i] > 5 * 60 * 1000) return "틱 시간 기록이 없습니다. 서버가 틱 시간을 알려 주는 버전이면 켜져 있는 동안 1분마다 잽니다.";
  const ms = /** @type {number} */ (tickMs[i]);
  return ms > TICK_BUDGET_MS
    ? `틱당 ${msText(ms)}ms: 게임이 느려지고 있습니다 (${TICK_BUDGET_MS}ms 이하가 정상)`
    : `틱당 ${msText(ms)}ms: 게임이 제 속도로 돌고 있습니다 (${TICK_BUDGET_MS}ms 이하가 정상)`;
}

/**
 * The columns with a null wherever the server was off, in seconds as the chart counts time.
 * @param {{ at: number[], tickMs: (number | null)[], memoryMb: (number | null)[], players: (number | null)[] }} h
 */
function withGaps(h) {
  /** @type {[number[], (number | null)[], (number | null)[], (number | null)[]]} */
  const out = [[], [], [], []];
  h.at.forEach((at, i) => {
    if (i > 0 && at - h.at[i - 1] > GAP_MS) [at / 1000 - 1, null, null, null].forEach((v, k) => out[k].push(/** @type {any} */ (v)));
    [at / 1000, h.tickMs[i], h.memoryMb[i], h.players[i]].forEach((v, k) => out[k].push(/** @type {any} */ (v)));
  });
  return out;
}

/** @param {number} width @param {string} color @param {(v: number) => string} label @param {uPlot.Series[]} [extra] @returns {uPlot.Options} */
function chartOptions(width, color, label, extra = []) {
  return {
    width,
    height: CHART_HEIGHT,
    legend: { show: false },
    cursor: { drag: { x: false, y: false } },
    scales: { y: { range: (_u, _min, max) => [0, Math.max(1, max * 1.15)] } },
    axes: [
      { values: (_u, splits) => splits.map((v) => new Date(v * 1000).toTimeString().slice(0, 5)), stroke: "#5d6b7a", grid: { stroke: "#edf0f3" } },
      { values: (_u, splits) => splits.map(label), stroke: "#5d6b7a", grid: { stroke: "#edf0f3" }, size: 56 },
    ],
    series: [{}, { stroke: color, width: 2, fill: `${color}1f` }, ...extra],
  };
}

/** @param {ReturnType<typeof withGaps>} cols */
function draw(cols) {
  for (const c of charts) c.destroy();
  const box = el("history-charts");
  const width = Math.max(240, box.clientWidth);
  const budget = cols[0].map(() => TICK_BUDGET_MS);
  const specs = [
    { title: "틱 시간 (ms)", data: [cols[0], cols[1], budget], opts: chartOptions(width, "#c0392b", (v) => `${v}ms`, [{ stroke: "#b7791f", dash: [6, 4], width: 1, points: { show: false } }]) },
    { title: "메모리", data: [cols[0], cols[2]], opts: chartOptions(width, "#2b6cb0", (v) => (v >= 1024 ? `${(v / 1024).toFixed(1)}GB` : `${v}MB`)) },
    { title: "접속 인원", data: [cols[0], cols[3]], opts: chartOptions(width, "#2e8b57", (v) => (Number.isInteger(v) ? `${v}명` : "")) },
  ];
  const holders = specs.map((s) => h("div", { class: "history-chart" }, h("h3", { text: s.title })));
  box.replaceChildren(...holders);
  charts = specs.map((s, i) => new uPlot(s.opts, /** @type {uPlot.AlignedData} */ (s.data), holders[i]));
}

/** @param {string} id the server shown; fetched again at most once a minute */
export async function loadHistory(id) {
  if (loaded && loaded.id === id && Date.now() - loaded.at < RELOAD_MS) return;
  loaded = { id, at: Date.now() };
  const history = await bridge.call("history", { id });
  el("history-words").textContent = tickWords(history.tickMs, history.at);
  el("history-empty").hidden = history.at.length > 0;
  el("history-charts").hidden = history.at.length === 0;
  if (history.at.length) draw(withGaps(history));
}

new ResizeObserver(() => {
  const width = el("history-charts").clientWidth;
  if (width > 0) for (const c of charts) c.setSize({ width, height: CHART_HEIGHT });
}).observe(el("history-charts"));

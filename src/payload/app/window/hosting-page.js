// Owns the hosting page: the outside provider's management address, opened in the browser.

import { el, inputEl, buttonEl } from "./dom.js";
import { bridge } from "./bridge.js";
import { showError, showInfo } from "./banners.js";
import { state } from "./store.js";
import { run } from "./refresh.js";
import { definePage } from "./navigation.js";

definePage("hosting", {
  enter: () => (inputEl("hosting-url").value = state.hostingUrl),
  render: () => (buttonEl("hosting-open").disabled = !state.hostingUrl && !inputEl("hosting-url").value.trim()),
});

el("hosting-form").addEventListener("submit", async (e) => {
  e.preventDefault();
  const url = inputEl("hosting-url").value.trim();
  if (url && !/^https:\/\//i.test(url)) {
    showError("https:// 로 시작하는 안전한 주소만 쓸 수 있습니다.");
    return;
  }
  const ok = await run(buttonEl("hosting-save"), () => bridge.call("setHostingUrl", { url }));
  if (ok) showInfo(url ? "관리 페이지 주소를 저장했습니다." : "관리 페이지 주소를 지웠습니다.");
});
inputEl("hosting-url").addEventListener("input", () => {
  buttonEl("hosting-open").disabled = !inputEl("hosting-url").value.trim();
});
el("hosting-open").addEventListener("click", () => {
  const url = inputEl("hosting-url").value.trim() || (state && state.hostingUrl);
  if (url) run(buttonEl("hosting-open"), () => bridge.call("openExternal", { url }));
});

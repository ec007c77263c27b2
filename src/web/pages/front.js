// The front page: the newest record, its values as the window's panel
// groups them, the last day's alarms; it follows the archive by itself.
"use strict";

(() => {
  const kStaleMs = 3600 * 1000;
  const kPollMs = 1000;
  const params = new URLSearchParams(location.search);
  if (params.get("kiosk") === "1") document.body.classList.add("kiosk");
  // A layout's link opens its plots.
  if (params.get("layout")) location.replace("/plots?layout=" + encodeURIComponent(params.get("layout")));
  let newestMs = null;
  function show(latest) {
    newestMs = latest.timeMs;
    const time = document.getElementById("time");
    time.textContent = dashboard.utc(latest.time);
    time.href = dashboard.recordLink(latest.time);
    document.getElementById("mode").textContent = latest.mode === null ? "–" : String(latest.mode);
    document.getElementById("stations").textContent = latest.stations.join(", ") || "–";
    dashboard.renderGroups(document.getElementById("groups"), latest);
    // Over each station whose place is known: the server's own first.
    const passes = (latest.nextPasses || []).slice(0, 5);
    document.getElementById("next-pass").hidden = passes.length === 0;
    document.getElementById("passes-soon").replaceChildren(...passes.map((p, i) => {
      const item = dashboard.el("span", null, "pass");
      item.append(dashboard.el("span", (i ? " · " : "") + p.station + " "),
                  dashboard.el("span", dashboard.utc(p.aos), "time"),
                  dashboard.el("span", " (up to " + Math.round(p.maxElevation) + "°)", "quiet"));
      return item;
    }));
    tickAge();
    loadAlarms();
  }

  function tickAge() {
    if (newestMs === null) return;
    document.getElementById("age").textContent = "(" + dashboard.age(newestMs) + ")";
    document.querySelector("main").classList.toggle("stale", Date.now() - newestMs > kStaleMs);
  }

  async function loadAlarms() {
    const from = dashboard.isoOf(newestMs - 86400 * 1000), to = dashboard.isoOf(newestMs);
    try {
      const answer = await dashboard.json("/api/alarms?from=" + from + "&to=" + to);
      const table = document.getElementById("alarms");
      const body = table.querySelector("tbody");
      body.replaceChildren(...answer.alarms.slice(0, 20).map(dashboard.alarmRow));
      table.hidden = answer.alarms.length === 0;
      document.getElementById("alarms-none").hidden = answer.alarms.length !== 0;
    } catch (e) { /* the next record tries again */ }
  }

  async function poll() {
    try {
      const latest = await dashboard.json("/api/latest" + (newestMs === null ? "" : "?after=" + newestMs));
      dashboard.problem(null);
      if (latest) show(latest);
    } catch (e) {
      dashboard.problem(e.message);
    }
    setTimeout(poll, kPollMs);
  }

  setInterval(tickAge, 10 * 1000);
  poll();
})();

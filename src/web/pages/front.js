// The front page: the newest record, its values as the window's panel
// groups them, the last day's alarms; it follows the archive by itself.
"use strict";

(() => {
  const kStaleMs = 3600 * 1000;
  const kPollMs = 1000;
  const params = new URLSearchParams(location.search);
  if (params.get("kiosk") === "1") document.body.classList.add("kiosk");
  let newestMs = null;
  let groupsBuilt = false;
  const rows = new Map();  // channel number -> its row

  function buildGroups(latest) {
    const holder = document.getElementById("groups");
    holder.replaceChildren();
    for (const group of latest.groups) {
      const box = dashboard.el("section", null, "group");
      box.append(dashboard.el("h2", group.caption));
      const table = dashboard.el("table");
      for (const number of group.channels) {
        const c = latest.channels[number];
        const tr = dashboard.el("tr");
        const name = dashboard.el("td", null, "name");
        const link = dashboard.el("a", c.name);
        link.href = "/plots?channels=" + c.number;
        name.append(link);
        tr.append(name, dashboard.el("td", "", "value"), dashboard.el("td", c.unit, "unit"));
        table.append(tr);
        rows.set(number, tr);
      }
      box.append(table);
      holder.append(box);
    }
    groupsBuilt = true;
  }

  function show(latest) {
    if (!groupsBuilt) buildGroups(latest);
    newestMs = latest.timeMs;
    const time = document.getElementById("time");
    time.textContent = dashboard.utc(latest.time);
    const from = dashboard.isoOf(latest.timeMs - 3 * 3600 * 1000), to = dashboard.isoOf(latest.timeMs + 600 * 1000);
    time.href = "/plots?channels=9,31&from=" + from + "&to=" + to;
    document.getElementById("mode").textContent = latest.mode === null ? "–" : String(latest.mode);
    document.getElementById("stations").textContent = latest.stations.join(", ") || "–";
    for (const c of latest.channels) {
      const tr = rows.get(c.number);
      if (!tr) continue;
      tr.className = c.level || "";
      const value = tr.querySelector("td.value");
      value.textContent = c.text;
      value.title = c.level ? c.level + ": outside its limits" : "";
    }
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

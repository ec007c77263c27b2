// A record and who heard it: its values, each reception (station, time,
// where the antenna pointed, what it came in) and the frame itself.
"use strict";

(async () => {
  const time = new URLSearchParams(location.search).get("time") || "";
  const degrees = (v, unit) => (v === null ? "" : v.toFixed(unit === "%" ? 0 : 1) + " " + unit);
  try {
    const record = await dashboard.json("/api/record?time=" + encodeURIComponent(time));
    document.getElementById("time").textContent = dashboard.utc(record.time);
    document.getElementById("mode").textContent = record.mode === null ? "–" : String(record.mode);
    document.getElementById("stations").textContent = record.stations.join(", ");
    const from = dashboard.isoOf(record.timeMs - 1800 * 1000), to = dashboard.isoOf(record.timeMs + 1800 * 1000);
    document.getElementById("around").href = "/plots?channels=9,31&from=" + from + "&to=" + to;
    dashboard.renderGroups(document.getElementById("groups"), record);
    // The logged pointing, and the computed one beside it where known.
    const both = (logged, computed, unit) => {
      const text = degrees(logged, unit);
      if (computed === null || computed === undefined) return text;
      return (text ? text + " · " : "") + "computed " + degrees(computed, unit);
    };
    const rows = (record.receptions || []).map((r) => {
      const tr = dashboard.el("tr");
      const c = r.computed || {};
      tr.append(dashboard.el("td", r.station), dashboard.el("td", dashboard.utc(r.time), "num"),
                dashboard.el("td", both(r.azimuth, c.azimuth, "°"), "num"),
                dashboard.el("td", both(r.elevation, c.elevation, "°"), "num"),
                dashboard.el("td", both(r.illumination, c.illumination, "%"), "num"),
                dashboard.el("td", r.source + (r.from ? " (" + r.from + ")" : "")));
      return tr;
    });
    document.querySelector("#receptions tbody").replaceChildren(...rows);
    document.getElementById("frame").textContent = (record.frame || "").replace(/(..)/g, "$1 ").trim();
    document.title = "Tirvane-2 record " + dashboard.utc(record.time);
  } catch (e) {
    dashboard.problem(e.message);
  }
})();

// The plots page: the channels of the URL stacked, sharing the time axis,
// drawn by uPlot from the archive's levels (a band from least to greatest
// at every zoom) or, zoomed in far enough, from the records themselves.
// The view stands in the URL, so that a link shows a teammate the same.
"use strict";

(() => {
  const params = new URLSearchParams(location.search);
  let channels = (params.get("channels") || "9,31").split(",").map((s) => s.trim()).filter((s) => s !== "");
  let from = params.get("from"), to = params.get("to");
  let newestMs = null;
  let plots = [];
  let zoomedAt = 0;  // a drag's mouse-up is no click
  let opening = null;  // a click waits to be no double click
  const sync = uPlot.sync("tirvane");
  const style = getComputedStyle(document.documentElement);
  const colour = (name) => style.getPropertyValue(name).trim();

  // The time axis in UTC, as the program writes times: the time of day
  // within two days, else the date.
  function utcTicks(splits) {
    const span = splits.length > 1 ? splits[splits.length - 1] - splits[0] : 0;
    return splits.map((t) => {
      const iso = new Date(t * 1000).toISOString();
      if (span > 2 * 86400) return iso.slice(0, 10);
      return span > 600 ? iso.slice(11, 16) : iso.slice(11, 19);
    });
  }

  function widthNow() { return Math.max(260, document.getElementById("plots").clientWidth - 18); }
  function heightNow() { return window.innerWidth < 600 ? 170 : 220; }

  // Each channel's limits as lines across its plot.
  function limitLines(limits) {
    return (u) => {
      const ctx = u.ctx;
      ctx.save();
      ctx.lineWidth = 1.5 * devicePixelRatio;
      ctx.setLineDash([6 * devicePixelRatio, 4 * devicePixelRatio]);
      for (const [bound, value] of Object.entries(limits || {})) {
        const y = u.valToPos(value, "y", true);
        if (y < u.bbox.top || y > u.bbox.top + u.bbox.height) continue;
        ctx.strokeStyle = bound.startsWith("critical") ? colour("--crit-line") : colour("--warn-line");
        ctx.beginPath();
        ctx.moveTo(u.bbox.left, y);
        ctx.lineTo(u.bbox.left + u.bbox.width, y);
        ctx.stroke();
      }
      ctx.restore();
    };
  }

  function zoomTo(fromMs, toMs) {
    from = dashboard.isoOf(Math.floor(fromMs));
    to = dashboard.isoOf(Math.ceil(toMs));
    load();
  }

  function draw(answer) {
    for (const p of plots) p.destroy();
    plots = [];
    const holder = document.getElementById("plots");
    holder.replaceChildren();
    for (const s of answer.series) {
      const box = dashboard.el("section", null, "plot");
      box.append(dashboard.el("h2", s.name + (s.unit ? " (" + s.unit + ")" : "") + " · channel " + s.channel));
      const target = dashboard.el("div");
      box.append(target);
      holder.append(box);
      const single = s.points.every((p) => p[4] === 1);
      // Single records: their values; else each stretch's least and greatest.
      const data = single ? [s.points.map((p) => p[0] / 1000), s.points.map((p) => p[1])]
                          : [s.points.map((p) => p[0] / 1000), s.points.map((p) => p[1]), s.points.map((p) => p[2])];
      const line = colour("--plot-line");
      const options = {
        width: widthNow(),
        height: heightNow(),
        cursor: { sync: { key: sync.key }, drag: { x: true, y: false } },
        scales: { x: { time: true } },
        axes: [{ stroke: colour("--fg"), grid: { stroke: colour("--line") }, ticks: { stroke: colour("--line") },
                 values: (u, splits) => utcTicks(splits) },
               { stroke: colour("--fg"), grid: { stroke: colour("--line") }, ticks: { stroke: colour("--line") }, size: 60 }],
        series: [
          { value: (u, v) => (v === null ? "–" : dashboard.utc(dashboard.isoOf(v * 1000))) },
          { label: single ? "value" : "least", stroke: line, width: 1.5, points: { show: single && s.points.length < 300 } },
          ...(single ? [] : [{ label: "greatest", stroke: line, width: 1 }]),
        ],
        bands: single ? [] : [{ series: [2, 1], fill: colour("--plot-band") }],
        hooks: {
          draw: [limitLines(s.limits)],
          setSelect: [(u) => {
            if (u.select.width < 3) return;
            const a = u.posToVal(u.select.left, "x"), b = u.posToVal(u.select.left + u.select.width, "x");
            u.setSelect({ left: 0, width: 0, top: 0, height: 0 }, false);
            zoomedAt = Date.now();
            zoomTo(a * 1000, b * 1000);
          }],
        },
      };
      const plot = new uPlot(options, data, target);
      sync.sub(plot);
      // A double click shows the whole mission; a click opens the record
      // under the cursor (the first of a stretch's).
      plot.over.addEventListener("dblclick", () => { from = to = null; load(); });
      plot.over.addEventListener("click", () => {
        const i = plot.cursor.idx;
        if (i === null || i === undefined || Date.now() - zoomedAt < 400) return;
        clearTimeout(opening);
        opening = setTimeout(() => { location.href = dashboard.recordLink(dashboard.isoOf(s.points[i][0])); }, 300);
      });
      plot.over.addEventListener("dblclick", () => clearTimeout(opening));
      plots.push(plot);
    }
  }

  async function load() {
    const q = new URLSearchParams();
    q.set("channels", channels.join(","));
    if (from) q.set("from", from);
    if (to) q.set("to", to);
    q.set("points", String(Math.min(2000, widthNow())));
    const view = new URLSearchParams(q);
    view.delete("points");
    history.replaceState(null, "", "/plots?" + view.toString().replaceAll("%2C", ",").replaceAll("%3A", ":"));
    const csv = new URLSearchParams(view);
    document.getElementById("csv").href = "/api/records.csv?" + csv.toString();
    document.getElementById("channels").value = channels.join(",");
    try {
      const answer = await dashboard.json("/api/series?" + q.toString());
      dashboard.problem(null);
      document.getElementById("range").textContent = dashboard.utc(answer.from) + " to " + dashboard.utc(answer.to);
      draw(answer);
    } catch (e) {
      dashboard.problem(e.message);
    }
  }

  document.getElementById("view").addEventListener("submit", (e) => {
    e.preventDefault();
    channels = document.getElementById("channels").value.split(",").map((s) => s.trim()).filter((s) => s !== "");
    load();
  });
  for (const button of document.querySelectorAll("[data-span]")) {
    button.addEventListener("click", async () => {
      if (button.dataset.span === "mission") {
        from = to = null;
      } else {
        if (newestMs === null) {
          try { newestMs = (await dashboard.json("/api/latest")).timeMs; } catch (e) { dashboard.problem(e.message); return; }
        }
        from = dashboard.isoOf(newestMs - Number(button.dataset.span));
        to = dashboard.isoOf(newestMs);
      }
      load();
    });
  }
  let resizing = null;
  window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => { for (const p of plots) p.setSize({ width: widthNow(), height: heightNow() }); }, 150);
  });
  load();
})();

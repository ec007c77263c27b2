// The plots page: plots stacked, sharing the time axis, drawn by uPlot
// from the archive's levels (a band from least to greatest at every zoom)
// or, zoomed in far enough, from the records themselves. What it plots
// comes from the URL: a layout saved by the window (layout=NAME), plots of
// several channels each (plots=9,31;10), or a plot a channel
// (channels=9,31). The view stands in the URL, so that a link shows a
// teammate the same.
"use strict";

(() => {
  const params = new URLSearchParams(location.search);
  const numbers = (text) => text.split(",").map((s) => s.trim()).filter((s) => s !== "");
  let layout = params.get("layout");
  // Each plot its channels (as text, as the URL gives them).
  let plotsWanted = params.get("plots") ? params.get("plots").split(";").map(numbers).filter((p) => p.length)
                                        : numbers(params.get("channels") || "9,31").map((c) => [c]);
  let from = params.get("from"), to = params.get("to");
  let newestMs = null;
  let plots = [];
  let zoomedAt = 0;  // a drag's mouse-up is no click
  let opening = null;  // a click waits to be no double click
  const sync = uPlot.sync("tirvane");
  const style = getComputedStyle(document.documentElement);
  const colour = (name) => style.getPropertyValue(name).trim();
  // A colour a channel within its plot, as the window's extra channels.
  const lines = () => [colour("--plot-line"), "#b35900", "#2e7d32", "#8e24aa", "#c62828", "#00838f"];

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

  // The plot's channels' limits as lines across it.
  function limitLines(limitsOfChannels) {
    return (u) => {
      const ctx = u.ctx;
      ctx.save();
      ctx.lineWidth = 1.5 * devicePixelRatio;
      ctx.setLineDash([6 * devicePixelRatio, 4 * devicePixelRatio]);
      for (const [scale, limits] of limitsOfChannels) {
        for (const [bound, value] of Object.entries(limits || {})) {
          const y = u.valToPos(value, scale, true);
          if (y < u.bbox.top || y > u.bbox.top + u.bbox.height) continue;
          ctx.strokeStyle = bound.startsWith("critical") ? colour("--crit-line") : colour("--warn-line");
          ctx.beginPath();
          ctx.moveTo(u.bbox.left, y);
          ctx.lineTo(u.bbox.left + u.bbox.width, y);
          ctx.stroke();
        }
      }
      ctx.restore();
    };
  }

  function zoomTo(fromMs, toMs) {
    from = dashboard.isoOf(Math.floor(fromMs));
    to = dashboard.isoOf(Math.ceil(toMs));
    load();
  }

  function drawPlot(holder, wanted, byChannel) {
    const series = wanted.map((c) => byChannel.get(Number(c))).filter((s) => s);
    if (!series.length) return;
    const box = dashboard.el("section", null, "plot");
    box.append(dashboard.el("h2", series.map((s) => s.name + (s.unit ? " (" + s.unit + ")" : "") + " · " + s.channel)
                                          .join(", ")));
    const target = dashboard.el("div");
    box.append(target);
    holder.append(box);
    // Each channel a band (least, greatest) or, of single records, a line.
    const tables = [], config = [{ value: (u, v) => (v === null ? "–" : dashboard.utc(dashboard.isoOf(v * 1000))) }];
    const bands = [];
    // A value axis a unit, as in the window: the first left, the second right.
    const units = [...new Set(series.map((s) => s.unit))].slice(0, 2);
    const scaleOf = (s) => "u" + Math.max(0, units.indexOf(s.unit));
    series.forEach((s, i) => {
      const single = s.points.every((p) => p[4] === 1);
      const x = s.points.map((p) => p[0] / 1000);
      const colours = lines();
      const stroke = colours[i % colours.length];
      const showPoints = single && s.points.length < 300;
      if (single) {
        tables.push([x, s.points.map((p) => p[1])]);
        config.push({ label: s.name, scale: scaleOf(s), stroke, width: 1.5, points: { show: showPoints }, spanGaps: true });
      } else {
        tables.push([x, s.points.map((p) => p[1]), s.points.map((p) => p[2])]);
        config.push({ label: s.name + " least", scale: scaleOf(s), stroke, width: 1, spanGaps: true },
                    { label: s.name + " greatest", scale: scaleOf(s), stroke, width: 1, spanGaps: true });
        bands.push({ series: [config.length - 1, config.length - 2], fill: i === 0 ? colour("--plot-band") : stroke + "33" });
      }
    });
    const data = tables.length === 1 ? tables[0] : uPlot.join(tables);
    const options = {
      width: widthNow(),
      height: heightNow(),
      cursor: { sync: { key: sync.key }, drag: { x: true, y: false } },
      scales: { x: { time: true }, u0: { auto: true }, u1: { auto: true } },
      axes: [{ stroke: colour("--fg"), grid: { stroke: colour("--line") }, ticks: { stroke: colour("--line") },
               values: (u, splits) => utcTicks(splits), space: 90 },
             ...units.map((unit, i) => ({ scale: "u" + i, side: i === 0 ? 3 : 1, label: unit || undefined,
                                          stroke: colour("--fg"), grid: { show: i === 0, stroke: colour("--line") },
                                          ticks: { stroke: colour("--line") }, size: 60 }))],
      series: config,
      bands,
      hooks: {
        draw: [limitLines(series.map((s) => [scaleOf(s), s.limits]))],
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
    plot.over.addEventListener("dblclick", () => { clearTimeout(opening); from = to = null; load(); });
    plot.over.addEventListener("click", () => {
      const i = plot.cursor.idx;
      if (i === null || i === undefined || Date.now() - zoomedAt < 400) return;
      const t = data[0][i];
      clearTimeout(opening);
      opening = setTimeout(() => { location.href = dashboard.recordLink(dashboard.isoOf(t * 1000)); }, 300);
    });
    plots.push(plot);
  }

  function draw(answer) {
    for (const p of plots) p.destroy();
    plots = [];
    const holder = document.getElementById("plots");
    holder.replaceChildren();
    const byChannel = new Map(answer.series.map((s) => [s.channel, s]));
    for (const wanted of plotsWanted) drawPlot(holder, wanted, byChannel);
  }

  async function load() {
    if (layout) {
      try {
        const saved = await dashboard.json("/api/layout?name=" + encodeURIComponent(layout));
        plotsWanted = saved.plots.map((p) => p.channels.map(String));
      } catch (e) {
        dashboard.problem(e.message);
        return;
      }
    }
    const channels = [...new Set(plotsWanted.flat())];
    const q = new URLSearchParams();
    q.set("channels", channels.join(","));
    if (from) q.set("from", from);
    if (to) q.set("to", to);
    q.set("points", String(Math.min(2000, widthNow())));
    // The view as the URL keeps it.
    const view = new URLSearchParams();
    if (layout) view.set("layout", layout);
    else if (plotsWanted.some((p) => p.length > 1)) view.set("plots", plotsWanted.map((p) => p.join(",")).join(";"));
    else view.set("channels", channels.join(","));
    if (from) view.set("from", from);
    if (to) view.set("to", to);
    const readable = (p) => p.toString().replaceAll("%2C", ",").replaceAll("%3A", ":").replaceAll("%3B", ";");
    history.replaceState(null, "", "/plots?" + readable(view));
    const csv = new URLSearchParams({ channels: channels.join(",") });
    if (from) csv.set("from", from);
    if (to) csv.set("to", to);
    document.getElementById("csv").href = "/api/records.csv?" + csv.toString();
    document.getElementById("channels").value = plotsWanted.map((p) => p.join(",")).join(";");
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
    layout = null;
    plotsWanted = document.getElementById("channels").value.split(";").map(numbers).filter((p) => p.length);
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

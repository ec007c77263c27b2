// What every page of the dashboard shares. Texts from the archive (station
// names, beacon texts, anything heard from the air) only ever go into the
// page as text, never as markup.
"use strict";

const dashboard = {
  // "2026-06-01 10:00:00.000 UTC", as the program writes times.
  utc(iso) { return iso ? iso.replace("T", " ").replace("Z", " UTC") : "–"; },
  isoOf(ms) { return new Date(ms).toISOString(); },
  // "12 min ago"
  age(ms) {
    const s = Math.max(0, Math.round((Date.now() - ms) / 1000));
    if (s < 90) return s + " s ago";
    if (s < 90 * 60) return Math.round(s / 60) + " min ago";
    if (s < 36 * 3600) return Math.round(s / 3600) + " h ago";
    return Math.round(s / 86400) + " days ago";
  },
  // An element with text (never markup) and a class.
  el(tag, text, cls) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (cls) e.className = cls;
    return e;
  },
  problem(text) {
    const p = document.getElementById("problem");
    if (!p) return;
    p.hidden = !text;
    p.textContent = text || "";
  },
  // GET of a JSON answer: the object, null for 204, or an Error that says
  // what the server said.
  async json(url) {
    const r = await fetch(url, { headers: { Accept: "application/json" }, cache: "no-store" });
    if (r.status === 204) return null;
    let body = null;
    try { body = await r.json(); } catch (e) { body = null; }
    if (!r.ok) throw new Error((body && body.error) || ("the server answered " + r.status));
    return body;
  },
  // The record's 37 values in the panel's groups, each outside its limits
  // marked (class and title), into `holder`; a name links to its plot.
  renderGroups(holder, record) {
    holder.replaceChildren();
    for (const group of record.groups) {
      const box = dashboard.el("section", null, "group");
      box.append(dashboard.el("h2", group.caption));
      const table = dashboard.el("table");
      for (const number of group.channels) {
        const c = record.channels[number];
        const tr = dashboard.el("tr", null, c.level || "");
        const name = dashboard.el("td", null, "name");
        const link = dashboard.el("a", c.name);
        link.href = "/plots?channels=" + c.number;
        name.append(link);
        const value = dashboard.el("td", c.text, "value");
        if (c.level) value.title = c.level + ": outside its limits";
        tr.append(name, value, dashboard.el("td", c.unit, "unit"));
        table.append(tr);
      }
      box.append(table);
      holder.append(box);
    }
  },
  recordLink(iso) { return "/record?time=" + encodeURIComponent(iso); },
  alarmRow(a) {
    const tr = dashboard.el("tr", null, a.level);
    const time = dashboard.el("td", null, "num");
    const link = dashboard.el("a", dashboard.utc(a.time));
    link.href = dashboard.recordLink(a.time);
    time.append(link);
    tr.append(time, dashboard.el("td", a.name),
              dashboard.el("td", a.value === null ? "" : a.value.toFixed(2), "num"), dashboard.el("td", a.level),
              dashboard.el("td", a.bound + " " + (a.limit === null ? "" : a.limit.toFixed(2)), "num"),
              dashboard.el("td", a.stations.join(", ")));
    return tr;
  },
};

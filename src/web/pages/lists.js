// The stations and the passes: a table each, from the API.
"use strict";

(async () => {
  const kind = document.body.dataset.list;
  const params = new URLSearchParams(location.search);
  const query = new URLSearchParams();
  for (const name of ["from", "to"]) if (params.get(name)) query.set(name, params.get(name));
  const cell = (text, cls) => dashboard.el("td", text, cls);
  const timeCell = (iso) => {
    const td = cell(null, "num");
    if (!iso) return td;
    const link = dashboard.el("a", dashboard.utc(iso));
    link.href = dashboard.recordLink(iso);
    td.append(link);
    return td;
  };
  try {
    const answer = await dashboard.json("/api/" + kind + "?" + query.toString());
    const rows = answer[kind].map((item) => {
      const tr = dashboard.el("tr");
      if (kind === "stations") {
        tr.append(cell(item.station), cell(item.place || ""), cell(item.receptions, "num"), timeCell(item.first),
                  timeCell(item.last), cell(item.onlyItHeard, "num"));
      } else if (answer.station) {
        tr.append(cell(dashboard.utc(item.aos), "num"), cell(dashboard.utc(item.los), "num"),
                  cell(Math.round(item.maxElevation) + "°", "num"), cell(item.records, "num"),
                  cell(Math.round(item.heard * 100) + " %", "num"),
                  cell(item.stations.map((s) => s.station + " (" + s.records + ")").join(", ")));
      } else {
        tr.append(timeCell(item.first), timeCell(item.last), cell(item.records, "num"),
                  cell(item.stations.map((s) => s.station + " (" + s.records + ")").join(", ")));
      }
      return tr;
    });
    document.querySelector("#list tbody").replaceChildren(...rows);
    const summary = document.getElementById("summary");
    if (summary && answer.station) {
      // The orbit's passes over the server's station: their own columns.
      const head = document.querySelector("#list thead tr");
      head.replaceChildren(...["AOS (UTC)", "LOS (UTC)", "Highest", "Records", "Heard", "Heard by (records)"]
                                 .map((t) => dashboard.el("th", t)));
      summary.textContent = rows.length + (rows.length === 1 ? " pass" : " passes") + " over " + answer.station + " from " + dashboard.utc(answer.from) +
                            " to " + dashboard.utc(answer.to) + ", from the element sets";
    } else if (summary) {
      summary.textContent = rows.length + (rows.length === 1 ? " pass" : " passes") + " from " + dashboard.utc(answer.from) + " to " +
                            dashboard.utc(answer.to) + "; a pass is records no more than ten minutes apart";
    }
  } catch (e) {
    dashboard.problem(e.message);
  }
})();

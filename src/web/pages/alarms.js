// The alarms page: the alarms of the range in the URL (else the whole
// mission), newest first, as --check-limits gives them.
"use strict";

(async () => {
  const params = new URLSearchParams(location.search);
  const query = new URLSearchParams();
  for (const name of ["from", "to"]) if (params.get(name)) query.set(name, params.get(name));
  try {
    const answer = await dashboard.json("/api/alarms?" + query.toString());
    document.querySelector("#alarms tbody").replaceChildren(...answer.alarms.map(dashboard.alarmRow));
    document.getElementById("summary").textContent =
        answer.count + (answer.count === 1 ? " alarm" : " alarms") +
        (answer.shown < answer.count ? ", the newest " + answer.shown + " shown" : "") +
        (answer.limits === "given" ? " under the limits given to the server" : " under the limits kept in the archive") +
        (answer.problems.length ? "; " + answer.problems.join("; ") : "");
  } catch (e) {
    dashboard.problem(e.message);
  }
})();

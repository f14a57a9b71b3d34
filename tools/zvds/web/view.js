// The live screen of zvds view: captures arrive as Server-Sent Events and
// are drawn on a scope-like graticule, 10 x 8 divisions, with a switch per
// channel to show or hide it, two cursors, and each channel's measurements.
"use strict";

// The same colours as the tool's SVG plots, channel by channel.
const COLOURS = ["#f2e600", "#00d8ff", "#ff4fd8", "#5cff5c", "#ff8c1a", "#b48cff", "#ffffff", "#ff5050"];
const $ = (id) => document.getElementById(id);
// Sent with every request that changes the reader's state: only the page
// the tool served knows it.
const TOKEN = document.querySelector('meta[name="zvds-token"]').content;

let plot = null;
let layout = "";        // channels, points and scale the plot was made for
let shown = null;       // the capture on the screen
let refusal = "";       // why the last button was refused: shown until one is taken
const hidden = new Set();                // names of the channels switched off
const cursors = { a: null, b: null };    // sample indexes

function colour(i) {
  return COLOURS[i % COLOURS.length];
}

// "500 mV", "50 µs": a value with an SI prefix, three figures.
function si(value, unit) {
  if (value === null || !Number.isFinite(value)) return "-";
  if (value === 0) return "0 " + unit;
  const prefixes = ["p", "n", "\u00b5", "m", "", "k", "M"];
  let power = Math.max(-12, Math.min(6, Math.floor(Math.log10(Math.abs(value)) / 3) * 3));
  let text = (value / Math.pow(10, power)).toPrecision(3);
  if (Math.abs(Number(text)) >= 1000 && power < 6) {
    power += 3;
    text = (value / Math.pow(10, power)).toPrecision(3);
  }
  return String(Number(text)) + " " + prefixes[(power + 12) / 3] + unit;
}

// The channel whose instrument screen the plot takes: the first with volts
// (its family tells its scale), or -1 for a screen of codes.
function reference(capture) {
  const volts = capture.volts || [];
  return volts.findIndex((v) => Array.isArray(v));
}

function pointsOf(capture) {
  return Math.max(0, ...capture.samples.map((s) => (s ? s.length : 0)));
}

function divisions(min, max, count) {
  const out = [];
  for (let i = 0; i <= count; i++) out.push(min + (max - min) * i / count);
  return out;
}

// Sample ticks at round numbers: 1, 2 or 5 times a power of ten, about ten
// along the screen.
function roundTicks(last) {
  let step = 1;
  for (let power = 1; last / step > 12; power *= 10) {
    step = [power, 2 * power, 5 * power].find((s) => last / s <= 12) || 10 * power;
  }
  const out = [];
  for (let x = 0; x <= last; x += step) out.push(x);
  return out;
}

// The screen fills the window's width (within limits) and the height left
// above the measurements.
function screenSize() {
  const width = Math.max(480, Math.min(window.innerWidth - 28, 1200));
  const top = $("screen").getBoundingClientRect().top + window.scrollY;
  const room = window.innerHeight - top - $("measures").offsetHeight - 24;
  return { width, height: Math.round(Math.max(280, Math.min(width * 0.62, room))) };
}

// The graticule's ten vertical divisions; the sample ticks below need not fall on them.
function drawDivisions(u) {
  const { left, top, width, height } = u.bbox;
  const ctx = u.ctx;
  ctx.save();
  ctx.strokeStyle = "#3a4a58";
  ctx.lineWidth = window.devicePixelRatio || 1;
  ctx.beginPath();
  for (let i = 0; i <= 10; i++) {
    const x = Math.round(left + width * i / 10) + 0.5;
    ctx.moveTo(x, top);
    ctx.lineTo(x, top + height);
  }
  ctx.stroke();
  ctx.restore();
}

function drawCursors(u) {
  const ratio = window.devicePixelRatio || 1;
  const { top, height } = u.bbox;
  const ctx = u.ctx;
  ctx.save();
  ctx.strokeStyle = ctx.fillStyle = "#e8eef4";
  ctx.lineWidth = ratio;
  ctx.setLineDash([6 * ratio, 4 * ratio]);
  ctx.font = 13 * ratio + "px monospace";
  for (const [name, index] of [["A", cursors.a], ["B", cursors.b]]) {
    if (index === null) continue;
    const x = Math.round(u.valToPos(index, "x", true)) + 0.5;
    ctx.beginPath();
    ctx.moveTo(x, top);
    ctx.lineTo(x, top + height);
    ctx.stroke();
    ctx.fillText(name, x + 4 * ratio, top + 14 * ratio);
  }
  ctx.restore();
}

// The vertical range: the instrument's 8 divisions around its centre, or the codes.
function yRange(capture) {
  const r = reference(capture);
  if (r < 0) return [0, capture.scale];
  const per = capture.volts_per_division[r], centre = capture.centre_volts[r];
  return [centre - 4 * per, centre + 4 * per];
}

function data(capture) {
  const points = pointsOf(capture);
  const nothing = new Array(points).fill(null);  // a channel that failed: not drawn
  const inVolts = reference(capture) >= 0;
  const [low, high] = yRange(capture);
  return [Array.from({ length: points }, (_, i) => i)].concat(capture.samples.map((s, i) => {
    if (!s) return nothing;
    if (!inVolts) return s;
    const volts = capture.volts[i];
    // A channel left in codes is drawn over the screen's height.
    return volts ? volts : s.map((code) => low + (high - low) * code / capture.scale);
  }));
}

// The time of sample `index` on the reference channel, from its first and last.
function timeAt(capture, index) {
  const seconds = capture.seconds[reference(capture)];
  const last = seconds.length - 1;
  if (last < 1) return seconds[0];
  return seconds[0] + (seconds[last] - seconds[0]) * index / last;
}

// The time base's ten divisions as sample indexes of the reference channel.
function timeDivisions(capture, last) {
  const r = reference(capture);
  const seconds = capture.seconds[r];
  const step = (seconds[seconds.length - 1] - seconds[0]) / Math.max(seconds.length - 1, 1);
  const out = [];
  for (let k = 0; k <= 10; k++) {
    const t = capture.screen_start_seconds[r] + k * capture.seconds_per_division[r];
    const index = step ? (t - seconds[0]) / step : 0;
    // The screen's edges hold the first and last points: a division that
    // falls within a point of them is drawn there.
    if (index >= -1 && index <= last + 1) out.push(Math.min(Math.max(index, 0), last));
  }
  return out;
}

function makePlot(capture) {
  const points = pointsOf(capture);
  const r = reference(capture);
  const inVolts = r >= 0;
  const xLabel = inVolts ? "time (" + si(capture.seconds_per_division[r], "s") + "/div)"
    : "sample index (" + points + " points)";
  const yLabel = inVolts ? "volts (" + si(capture.volts_per_division[r], "V") + "/div)" : "code";
  $("screen").dataset.axes = inVolts ? "volts" : "codes";
  $("screen").dataset.xLabel = xLabel;
  $("screen").dataset.yLabel = yLabel;
  $("screen-scale").textContent = inVolts
    ? si(capture.volts_per_division[r], "V") + "/div \u00b7 " + si(capture.seconds_per_division[r], "s") + "/div"
    : "codes 0.." + capture.scale;
  const last = Math.max(points - 1, 1);
  const grid = { stroke: "#3a4a58", width: 1 };
  const ticks = { stroke: "#3a4a58", width: 1, size: 6 };
  const opts = {
    ...screenSize(),
    // No zooming; a click places a cursor even when the mouse moved while pressed.
    cursor: { drag: { x: false, y: false, click: () => {} }, points: { show: false } },
    legend: { show: false },
    scales: {
      x: { time: false, range: [0, last] },
      y: { range: yRange(capture) },
    },
    axes: inVolts ? [
      // The instrument's screen: its time base and volts per division.
      { stroke: "#d0d8e0", grid: { show: false }, ticks, size: 50, label: xLabel,
        splits: () => timeDivisions(capture, last),
        // At the division's own time: no rounding residue ("0 s", not "-2.68 ps").
        values: (u, v) => v.map((x) => {
          const step = capture.seconds_per_division[r] / 1000;
          return si(Math.round(timeAt(capture, x) / step) * step, "s");
        }) },
      { stroke: "#d0d8e0", grid, ticks, size: 80, label: yLabel,
        splits: () => divisions(...yRange(capture), 8), values: (u, v) => v.map((y) => si(y, "V")) },
    ] : [
      { stroke: "#d0d8e0", grid: { show: false }, ticks, label: xLabel,
        splits: () => roundTicks(last), values: (u, v) => v.map((x) => String(x)) },
      { stroke: "#d0d8e0", grid, ticks, label: yLabel, size: 60,
        splits: () => divisions(0, capture.scale, 8), values: (u, v) => v.map((y) => Math.round(y)) },
    ],
    series: [{ label: "sample" }].concat(capture.channels.map((name, i) => ({
      label: name, stroke: colour(i), width: 1.5, points: { show: false }, show: !hidden.has(name),
    }))),
    hooks: { drawAxes: [drawDivisions], draw: [drawCursors] },
  };
  if (plot) plot.destroy();
  plot = new uPlot(opts, data(capture), $("screen"));
  plot.over.addEventListener("click", (e) => {
    const index = Math.round(plot.posToVal(e.clientX - plot.over.getBoundingClientRect().left, "x"));
    setCursor(e.shiftKey ? "b" : "a", index);
  });
}

function setCursor(which, index) {
  const last = shown ? Math.max(pointsOf(shown) - 1, 0) : 0;
  cursors[which] = Math.min(Math.max(Number.isFinite(index) ? index : 0, 0), last);
  $("cursor-" + which).value = cursors[which];
  if (plot) plot.redraw(false);
  if (shown) showMeasures(shown);
}

function cell(row, text, className) {
  const td = document.createElement("td");
  td.textContent = text;
  td.className = className;
  row.appendChild(td);
  return td;
}

// Per channel: min, max, mean and peak-to-peak of the whole record, and the
// samples under the cursors; a channel that failed shows its message.
function showMeasures(capture) {
  const rows = capture.channels.map((name, i) => {
    const row = document.createElement("tr");
    row.dataset.channel = name;
    row.classList.toggle("off", hidden.has(name));
    const head = document.createElement("th");
    head.textContent = name;
    head.style.color = colour(i);
    // The channel's own scale, where its instrument told it.
    const perDivision = capture.volts_per_division ? capture.volts_per_division[i] : null;
    if (perDivision !== null && perDivision !== undefined) {
      const scale = document.createElement("small");
      scale.className = "scale";
      scale.textContent = si(perDivision, "V") + "/div \u00b7 " +
        si(capture.seconds_per_division[i], "s") + "/div";
      head.appendChild(scale);
    }
    row.appendChild(head);
    const samples = capture.samples[i];
    if (!samples) {
      row.classList.add("failed");
      const td = cell(row, (capture.errors || {})[name] || "not read", "message");
      td.colSpan = 7;
      return row;
    }
    let min = Infinity, max = -Infinity, sum = 0;
    for (const v of samples) {
      if (v < min) min = v;
      if (v > max) max = v;
      sum += v;
    }
    const at = (index) => (index !== null && index < samples.length ? samples[index] : null);
    const a = at(cursors.a), b = at(cursors.b);
    cell(row, samples.length ? min : "", "num min");
    cell(row, samples.length ? max : "", "num max");
    cell(row, samples.length ? (sum / samples.length).toFixed(1) : "", "num mean");
    cell(row, samples.length ? max - min : "", "num pp");
    cell(row, a === null ? "" : a, "num a");
    cell(row, b === null ? "" : b, "num b");
    cell(row, a === null || b === null ? "" : b - a, "num d");
    return row;
  });
  $("rows").replaceChildren(...rows);
  $("cursor-d").textContent = cursors.a === null || cursors.b === null ? "" : cursors.b - cursors.a;
}

// The channel switches: a channel that failed in the capture on the screen is marked with its message.
function markChips(capture) {
  for (const chip of $("channels").children) {
    const error = (capture.errors || {})[chip.dataset.channel];
    chip.classList.toggle("failed", Boolean(error));
    chip.title = error ? chip.dataset.channel + ": " + error : "show or hide " + chip.dataset.channel;
  }
}

function toggle(name) {
  if (hidden.has(name)) hidden.delete(name);
  else hidden.add(name);
  const chip = $("channels").querySelector('[data-channel="' + CSS.escape(name) + '"]');
  if (chip) chip.setAttribute("aria-pressed", String(!hidden.has(name)));
  if (plot && shown) {
    const i = shown.channels.indexOf(name);
    if (i >= 0) plot.setSeries(i + 1, { show: !hidden.has(name) });
    showMeasures(shown);
  }
}

function draw(capture) {
  shown = capture;
  const points = pointsOf(capture);
  const r = reference(capture);
  const screenOf = r < 0 ? "codes" : [capture.volts_per_division[r], capture.centre_volts[r],
    capture.seconds_per_division[r], capture.screen_start_seconds[r]].join(",");
  const key = capture.channels.join(",") + "/" + points + "/" + capture.scale + "/" + screenOf;
  if (key !== layout) {
    const last = Math.max(points - 1, 0);
    cursors.a = Math.min(cursors.a === null ? Math.round(last / 4) : cursors.a, last);
    cursors.b = Math.min(cursors.b === null ? Math.round(last * 3 / 4) : cursors.b, last);
    for (const which of ["a", "b"]) {
      $("cursor-" + which).max = last;
      $("cursor-" + which).value = cursors[which];
    }
    showMeasures(capture);  // first: the screen takes the height the table leaves
    makePlot(capture);
    layout = key;
  } else {
    plot.setData(data(capture), false);
    showMeasures(capture);
  }
  markChips(capture);
  $("screen").dataset.capture = String(capture.capture);
  $("time").textContent = capture.time;
  for (const [id, ext] of [["save-csv", "csv"], ["save-svg", "svg"]]) {
    const link = $(id);
    link.href = "/capture." + ext + "?capture=" + capture.capture;
    link.download = capture.plugin + "-" + capture.address + "-" + capture.capture + "." + ext;
    link.classList.remove("disabled");
  }
}

function showState(state) {
  $("family").textContent = state.family || state.plugin;
  $("address").textContent = state.address;
  const chips = $("channels");
  if (chips.childElementCount !== state.channels.length) {
    chips.replaceChildren(...state.channels.map((name, i) => {
      const chip = document.createElement("button");
      chip.type = "button";
      chip.className = "chip";
      chip.style.color = colour(i);
      chip.textContent = name;
      chip.dataset.channel = name;
      chip.setAttribute("aria-pressed", String(!hidden.has(name)));
      chip.onclick = () => toggle(name);
      return chip;
    }));
  }
  $("mode").textContent = state.running ? "RUN" : "STOP";
  $("mode").className = "mode " + (state.running ? "running" : "stopped");
  $("count").textContent = state.captures;
  $("rate").textContent = state.rate.toFixed(1);
  $("failures").textContent = state.failures;
  showError(state.error);
}

function showError(text) {
  const shown = [refusal, text].filter(Boolean).join("; ");
  $("error").hidden = !shown;
  $("error").textContent = shown;
}

// The answer's body, or null after showing why there is none.
function post(path) {
  return fetch(path, { method: "POST", headers: { "X-Zvds-Token": TOKEN } })
    .then((r) => r.json().then((body) => {
      if (!r.ok) {
        // A page left open while the tool was started again holds the old token.
        throw new Error("zvds view refused " + path + ": " + (body.error || r.status) +
          (r.status === 403 ? " (was zvds view started again? reload the page)" : ""));
      }
      refusal = "";
      if (body.plugin) showState(body);
      return body;
    }), (e) => { throw new Error("the tool did not answer: " + e.message); })
    .catch((e) => {
      refusal = e.message;
      showError("");
      return null;
    });
}

for (const which of ["a", "b"]) {
  $("cursor-" + which).addEventListener("input", (e) => setCursor(which, parseInt(e.target.value, 10)));
}
$("run").onclick = () => post("/api/run");
$("stop").onclick = () => post("/api/stop");
$("single").onclick = () => post("/api/single");
$("quit").onclick = () => {
  events.close();
  post("/api/quit").then((body) => {
    if (body) showError("zvds view has ended; the instrument session is closed.");
  });
};

const events = new EventSource("/api/events");
events.addEventListener("capture", (e) => {
  const state = JSON.parse(e.data);
  showState(state);
  if (!shown || state.data.capture !== shown.capture) draw(state.data);
});
events.addEventListener("state", (e) => showState(JSON.parse(e.data)));
events.onerror = () => {
  if (events.readyState !== EventSource.CLOSED) return;
  // Refused (every place taken) or the tool is gone: the status tells which.
  fetch("/api/status")
    .then((r) => r.json())
    .then((s) => showError("this page gets no live captures: " + s.pages +
      " pages watch already, the most zvds view serves; close one and reload"))
    .catch(() => showError("the connection to zvds view is closed"));
};
window.addEventListener("resize", () => { if (plot) plot.setSize(screenSize()); });

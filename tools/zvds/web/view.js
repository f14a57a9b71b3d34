// The live screen of zvds view: captures arrive as Server-Sent Events and
// are drawn on a scope-like graticule, 10 x 8 divisions.
"use strict";

// The same colours as the tool's SVG plots, channel by channel.
const COLOURS = ["#f2e600", "#00d8ff", "#ff4fd8", "#5cff5c", "#ff8c1a", "#b48cff", "#ffffff", "#ff5050"];
const $ = (id) => document.getElementById(id);
// Sent with every request that changes the reader's state: only the page
// the tool served knows it.
const TOKEN = document.querySelector('meta[name="zvds-token"]').content;

let plot = null;
let layout = "";  // channels, points and scale the plot was made for
let frames = 0;
let shown = 0;    // the number of the capture on the screen

function pointsOf(capture) {
  return Math.max(0, ...capture.samples.map((s) => (s ? s.length : 0)));
}

function divisions(min, max, count) {
  const out = [];
  for (let i = 0; i <= count; i++) out.push(min + (max - min) * i / count);
  return out;
}

function screenSize() {
  const width = Math.max(480, Math.min(window.innerWidth - 28, 1200));
  return { width, height: Math.round(width * 0.62) };
}

function makePlot(capture) {
  const points = pointsOf(capture);
  const last = Math.max(points - 1, 1);
  const grid = { stroke: "#3a4a58", width: 1 };
  const ticks = { stroke: "#3a4a58", width: 1, size: 6 };
  const opts = {
    ...screenSize(),
    cursor: { drag: { x: false, y: false } },
    legend: { live: true },
    scales: {
      x: { time: false, range: [0, last] },
      y: { range: [0, capture.scale] },
    },
    axes: [
      { stroke: "#d0d8e0", grid, ticks, label: "sample",
        splits: () => divisions(0, last, 10), values: (u, v) => v.map((x) => Math.round(x)) },
      { stroke: "#d0d8e0", grid, ticks, label: "code", size: 60,
        splits: () => divisions(0, capture.scale, 8), values: (u, v) => v.map((y) => Math.round(y)) },
    ],
    series: [{ label: "index" }].concat(capture.channels.map((name, i) => ({
      label: name, stroke: COLOURS[i % COLOURS.length], width: 1.5, points: { show: false },
    }))),
  };
  if (plot) plot.destroy();
  plot = new uPlot(opts, data(capture), $("screen"));
}

function data(capture) {
  const points = pointsOf(capture);
  const nothing = new Array(points).fill(null);  // a channel that failed: not drawn
  return [Array.from({ length: points }, (_, i) => i)].concat(capture.samples.map((s) => s || nothing));
}

function draw(capture) {
  const key = capture.channels.join(",") + "/" + pointsOf(capture) + "/" + capture.scale;
  if (key !== layout) {
    makePlot(capture);
    layout = key;
  } else {
    plot.setData(data(capture), false);
  }
  frames += 1;
  $("frames").textContent = frames;
  $("frames").dataset.frames = String(frames);
  shown = capture.capture;
  $("time").textContent = capture.time;
  for (const [id, ext] of [["save-csv", "csv"], ["save-svg", "svg"]]) {
    const link = $(id);
    link.href = "/capture." + ext + "?capture=" + capture.capture;
    link.download = capture.family + "-" + capture.address + "-" + capture.capture + "." + ext;
    link.classList.remove("disabled");
  }
}

function showState(state) {
  $("family").textContent = state.family;
  $("address").textContent = state.address;
  const chips = $("channels");
  if (chips.childElementCount !== state.channels.length) {
    chips.replaceChildren(...state.channels.map((name, i) => {
      const chip = document.createElement("span");
      chip.className = "chip";
      chip.style.color = COLOURS[i % COLOURS.length];
      chip.textContent = name;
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
  $("error").hidden = !text;
  $("error").textContent = text || "";
}

// The answer's body, or null after showing why there is none.
function post(path) {
  return fetch(path, { method: "POST", headers: { "X-Zvds-Token": TOKEN } })
    .then((r) => r.json().then((body) => {
      if (!r.ok) throw new Error("zvds view refused " + path + ": " + (body.error || r.status));
      if (body.family) showState(body);
      return body;
    }), (e) => { throw new Error("the tool did not answer: " + e.message); })
    .catch((e) => { showError(e.message); return null; });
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
  if (state.data.capture !== shown) draw(state.data);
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
